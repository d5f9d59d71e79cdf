/*
 * Feeds a grid's cells to Qt straight from its dataset. Atualiza stores the row count and each
 * column's field position, and data() reads values through them on demand. After the dataset
 * changes, Atualiza must run before the views can show a different number of rows.
 */
#include "Cli_kal00700/form/view/modelo_grade.h"

namespace cli::form::view {

std::string TextoDoValor(const ds::Value& v, ds::FieldType type) { return ds::ValueText(v, type); }

ModeloGrade::ModeloGrade(const Grid& grade, QObject* parent) : QAbstractTableModel(parent), grade_(grade) {
  Atualiza();
}

void ModeloGrade::Atualiza() {
  // The reset makes attached views and proxies discard their old indexes and selection.
  beginResetModel();
  const ds::Dataset* d = grade_.dataset;
  const bool aberto = d && d->Active();
  linhas_ = aberto ? d->RecordCount() : 0;
  campos_.assign(grade_.columns.size(), Campo{});
  if (aberto)
    for (std::size_t i = 0; i < grade_.columns.size(); ++i)
      if (const ds::Field* f = d->FindField(grade_.columns[i].field)) campos_[i] = {f->Index(), f->DataType()};
  endResetModel();
}

// A valid parent would ask for the children of a cell, and a table has none.
int ModeloGrade::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : linhas_; }

int ModeloGrade::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grade_.columns.size());
}

QVariant ModeloGrade::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= linhas_ || index.column() >= columnCount()) return {};
  // Answered before the field is looked up, so a column without a field gives it too; row 0 is
  // record 1.
  if (role == kRecNo) return index.row() + 1;
  if (role != Qt::DisplayRole) return {};
  // The dataset as it is now: a handler may have changed it since the last
  // Atualiza while a dialog of its own draws the window.
  const ds::Dataset* d = grade_.dataset;
  const Campo& c = campos_[static_cast<std::size_t>(index.column())];
  if (c.indice < 0 || !d || !d->Active() || index.row() >= d->RecordCount()) return {};
  const auto& valores = d->RowValues(index.row());
  // The position dates from the last Atualiza, and the record may hold fewer values now.
  if (c.indice >= static_cast<int>(valores.size())) return {};
  return QString::fromStdString(TextoDoValor(valores[static_cast<std::size_t>(c.indice)], c.tipo));
}

QVariant ModeloGrade::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
  const GridColumn& col = grade_.columns[static_cast<std::size_t>(section)];
  // A column without a title is headed by its field name.
  return QString::fromStdString(col.title.empty() ? col.field : col.title);
}

Qt::ItemFlags ModeloGrade::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace cli::form::view
