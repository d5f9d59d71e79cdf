// The grids' models: each cell the text its field gives, read from the
// dataset without moving its cursor; the dataset's changes shown after the
// next refresh; the operator's sorting kept across refreshes, with the
// cursor's row still marked.
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>

#include "Cli_kal00700/form/view/modelo_grade.h"
#include "janela_fixture.h"
#include "kal/datetime.h"

namespace {

using cli::form::view::ModeloGrade;

// One field of each kind, two records: one with values, one all NULL.
ds::Dataset umDeCada() {
  ds::Dataset d("umDeCada");
  auto& defs = d.GetFieldDefs();
  defs.Add("S", ds::FieldType::String, 20);
  defs.Add("W", ds::FieldType::WideString, 20);
  defs.Add("I", ds::FieldType::Integer);
  defs.Add("L", ds::FieldType::LargeInt);
  defs.Add("F", ds::FieldType::Float);
  defs.Add("C", ds::FieldType::Currency);
  defs.Add("G", ds::FieldType::Single);
  defs.Add("B", ds::FieldType::Boolean);
  defs.Add("D", ds::FieldType::Date);
  defs.Add("T", ds::FieldType::Time);
  defs.Add("DT", ds::FieldType::DateTime);
  defs.Add("TS", ds::FieldType::TimeStamp);
  defs.Add("M", ds::FieldType::Memo);
  d.CreateDataSet();
  const kal::TDateTime quando = kal::EncodeDateTime(2026, 3, 15, 13, 40, 5);
  d.AppendRecord(
      {"texto", "ÁGUA", 42, std::int64_t{9000000000}, 2.5, 1234.5, 0.1, true, quando, quando, quando, quando, "memo"});
  d.AppendRecord({});
  d.First();
  return d;
}

}  // namespace

TEST(ModeloGrade, EachCellIsTheTextItsFieldGives) {
  ds::Dataset d = umDeCada();
  cli::form::Grid g;
  g.dataset = &d;
  for (int i = 0; i < d.FieldCount(); ++i) g.columns.push_back({d.Fields(i).FieldName(), "", 0});
  g.columns.push_back({"NAO_HA", "Sem campo", 0});
  ModeloGrade m(g);
  ASSERT_EQ(m.rowCount(), 2);
  ASSERT_EQ(m.columnCount(), d.FieldCount() + 1);
  for (int r = 0; r < 2; ++r) {
    d.SetRecNo(r + 1);
    for (int c = 0; c < d.FieldCount(); ++c)
      EXPECT_EQ(m.index(r, c).data().toString().toStdString(), d.Fields(c).AsString())
          << d.Fields(c).FieldName() << " row " << r;
    EXPECT_EQ(m.index(r, 0).data(ModeloGrade::kRecNo).toInt(), r + 1);
    EXPECT_FALSE(m.index(r, d.FieldCount()).data().isValid()) << "a column without its field is empty";
  }
  // Titles: the column's, else its field's name.
  EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "S");
  EXPECT_EQ(m.headerData(d.FieldCount(), Qt::Horizontal).toString(), "Sem campo");
}

TEST(ModeloGrade, ReadsWithoutMovingTheCursorAndShowsChangesAfterARefresh) {
  ds::Dataset d("d");
  d.GetFieldDefs().Add("NRMESA", ds::FieldType::String, 4);
  d.CreateDataSet();
  for (const char* m : {"0001", "0002", "0003"}) d.AppendRecord({m});
  d.SetRecNo(2);
  cli::form::Grid g;
  g.dataset = &d;
  g.columns = {{"NRMESA", "Mesa", 74}};
  ModeloGrade m(g);
  EXPECT_EQ(m.index(2, 0).data().toString(), "0003");
  EXPECT_EQ(d.RecNo(), 2);

  // A row the handler appends and one it deletes show at the next refresh;
  // until then the rows known are read as the dataset has them now.
  d.AppendRecord({"0004"});
  d.First();
  d.Delete();
  EXPECT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.index(0, 0).data().toString(), "0002");
  m.Atualiza();
  ASSERT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.index(2, 0).data().toString(), "0004");
  // Fewer rows than the view knows: the missing ones are empty, not an error.
  d.EmptyDataSet();
  EXPECT_FALSE(m.index(2, 0).data().isValid());
  m.Atualiza();
  EXPECT_EQ(m.rowCount(), 0);
  // Closed or without a dataset: no rows.
  d.AppendRecord({"0005"});
  d.Close();
  m.Atualiza();
  EXPECT_EQ(m.rowCount(), 0);
  g.dataset = nullptr;
  m.Atualiza();
  EXPECT_EQ(m.rowCount(), 0);
}

// The operator sorts the open tables by a column title; the next refresh
// keeps that order and marks the cursor's row in it.
TEST_F(JanelaTest, TheOperatorsSortingSurvivesARefresh) {
  abre();
  ds::Dataset& d = form->cdsMesasAbertas;
  d.GetFieldDefs().Add("NRMESA", ds::FieldType::String, 4);
  d.GetFieldDefs().Add("DTHRABERMESA", ds::FieldType::String, 20);
  d.CreateDataSet();
  for (const char* m : {"0002", "0003", "0001"}) d.AppendRecord({m, "15/03/2026 12:00:00"});
  d.First();
  form->ControleBotoes(false);
  form->pnlMesaAber.visible = true;
  janela->Sincroniza();
  auto* grade = janela->WidgetComo<QTableView>("dbgMesaAber");
  ASSERT_NE(grade, nullptr);
  auto coluna = [&](int c) {
    QStringList r;
    for (int i = 0; i < grade->model()->rowCount(); ++i) r << grade->model()->index(i, c).data().toString();
    return r;
  };
  EXPECT_EQ(coluna(0), (QStringList{"0002", "0003", "0001"})) << "the dataset's own order first";
  grade->sortByColumn(0, Qt::AscendingOrder);
  EXPECT_EQ(coluna(0), (QStringList{"0001", "0002", "0003"}));
  // The cursor on the last record ("0001"): the first row of the sorted view.
  d.Last();
  d.AppendRecord({"0000", "15/03/2026 12:30:00"});
  d.SetRecNo(3);
  janela->Sincroniza();
  EXPECT_EQ(coluna(0), (QStringList{"0000", "0001", "0002", "0003"}));
  ASSERT_EQ(grade->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(grade->selectionModel()->selectedRows()[0].row(), 1);
  EXPECT_EQ(d.RecNo(), 3);
  EXPECT_EQ(grade->columnWidth(0), 74);
}
