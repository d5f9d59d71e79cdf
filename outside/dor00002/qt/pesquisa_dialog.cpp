/*
 * Lets the operator find one record in a snapshot of a dataset. The constructor copies the visible
 * fields into an item model, and a proxy over it filters and sorts what the table shows. The
 * table's selection is the single source of the answer: the button, the Enter key and row
 * activation all ask recNoEscolhido and accept only a positive number. The dialog never moves the
 * dataset itself; the caller reads the number after exec() and does that.
 */
#include "dor00002/qt/pesquisa_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "dataset/dataset.h"
#include "dor00002/qt/botao_toque.h"
#include "dor00002/qt/estilo.h"

namespace dor00002::qt {

namespace {
// The record number travels with the cells, so a row can be traced back to its record however the
// proxy has sorted or filtered it.
constexpr int kRecNo = Qt::UserRole + 1;
constexpr int kChave = Qt::UserRole + 2;  // what a column sorts by

// Gives the value a cell is compared by, apart from the text it shows. A null field yields an
// invalid QVariant, which the proxy places after the filled cells in ascending order.
QVariant chaveDe(const ds::Field& f) {
  if (f.IsNull()) return QVariant();
  const ds::FieldType t = f.DataType();
  // Compared as text, "10" would come before "9"; as numbers they fall in the right order.
  if (ds::IsIntegerType(t) || ds::IsFloatType(t) || ds::IsDateTimeType(t)) return f.AsFloat();
  if (t == ds::FieldType::Boolean) return f.AsBoolean() ? 1 : 0;
  // Text sorts as the operator reads it: without regard to letter case or
  // accents ("ÁGUA" before "CAFÉ").
  const QString texto = QString::fromStdString(f.AsString()).normalized(QString::NormalizationForm_D);
  // Form D has split each accented letter into a base letter and a combining mark. Dropping the
  // marks and folding the case turns "Água" into "agua".
  QString chave;
  chave.reserve(texto.size());
  for (QChar c : texto)
    if (c.category() != QChar::Mark_NonSpacing) chave += c;
  return chave.toCaseFolded();
}
}  // namespace

PesquisaDialog::PesquisaDialog(const ds::Dataset& dados, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Pesquisa"));
  setWindowTitle(QStringLiteral("Pesquisa"));
  setModal(true);
  AplicaEstilo(*this);
  resize(700, 520);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 14, 16, 16);
  l->setSpacing(10);

  auto* topo = new QHBoxLayout;
  auto* rotulo = new QLabel(QStringLiteral("&Procurar:"), this);
  rotulo->setFont(FonteTitulo());
  rotulo->setStyleSheet(QStringLiteral("color: #132f4c;"));
  filtro_ = new QLineEdit(this);
  filtro_->setObjectName(QStringLiteral("filtro"));
  filtro_->setMinimumHeight(44);
  filtro_->setClearButtonEnabled(true);
  rotulo->setBuddy(filtro_);
  topo->addWidget(rotulo);
  topo->addWidget(filtro_, 1);
  l->addLayout(topo);

  // The rows come from a copy, so the cursor of the dataset stays where it
  // is until a row is chosen.
  std::vector<int> campos;
  modelo_ = new QStandardItemModel(this);
  QStringList cabecalho;
  if (dados.Active()) {
    for (int i = 0; i < dados.FieldCount(); ++i)
      if (dados.Fields(i).Visible()) {
        // Keeps the field's index in the dataset, since hidden fields leave gaps: with fields 0
        // and 2 visible, model column 1 reads field 2.
        campos.push_back(i);
        cabecalho << QString::fromStdString(dados.Fields(i).DisplayLabel());
      }
  }
  modelo_->setColumnCount(static_cast<int>(campos.size()));
  modelo_->setHorizontalHeaderLabels(cabecalho);
  if (dados.Active() && !dados.IsEmpty()) {
    ds::Dataset copia(dados);
    for (copia.First(); !copia.Eof(); copia.Next()) {
      QList<QStandardItem*> linha;
      for (int c : campos) {
        const ds::Field& f = copia.Fields(c);
        auto* item = new QStandardItem(QString::fromStdString(f.AsString()));
        item->setEditable(false);
        // Each cell of the row gets the number, so an index in any column can answer for the
        // record.
        item->setData(copia.RecNo(), kRecNo);
        item->setData(chaveDe(f), kChave);
        if (ds::IsIntegerType(f.DataType()) || ds::IsFloatType(f.DataType()))
          item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        linha << item;
      }
      // The model takes ownership of the items, so nothing here deletes them.
      modelo_->appendRow(linha);
    }
  }
  ordem_ = new QSortFilterProxyModel(this);
  ordem_->setSourceModel(modelo_);
  ordem_->setSortRole(kChave);
  ordem_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  // Column -1 makes the filter look in all columns. It compares the displayed text, not the sort
  // key, so accents count when filtering though not when sorting.
  ordem_->setFilterKeyColumn(-1);

  tabela_ = new QTableView(this);
  tabela_->setObjectName(QStringLiteral("tabela"));
  tabela_->setModel(ordem_);
  tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setAlternatingRowColors(true);
  // Turning sorting on sorts at once by the header's current indicator, so the call that restores
  // the original order has to come after it.
  tabela_->setSortingEnabled(true);
  tabela_->sortByColumn(-1, Qt::AscendingOrder);  // the dataset's own order until a title is pressed
  tabela_->verticalHeader()->hide();
  tabela_->verticalHeader()->setDefaultSectionSize(40);
  tabela_->horizontalHeader()->setMinimumHeight(40);
  tabela_->horizontalHeader()->setStretchLastSection(true);
  tabela_->horizontalHeader()->setSectionsClickable(true);
  tabela_->resizeColumnsToContents();
  // Each column gets 16 pixels of air within limits: a measured 60 becomes 76 and is raised to 90,
  // and 400 becomes 416 and is cut to 320.
  for (int c = 0; c < modelo_->columnCount(); ++c)
    tabela_->setColumnWidth(c, std::clamp(tabela_->columnWidth(c) + 16, 90, 320));
  l->addWidget(tabela_, 1);

  auto* vazio = new QLabel(QStringLiteral("Nenhum registro para pesquisar."), this);
  vazio->setObjectName(QStringLiteral("vazio"));
  vazio->setVisible(modelo_->rowCount() == 0);
  l->addWidget(vazio);

  auto* fim = new QHBoxLayout;
  fim->setSpacing(12);
  auto* cancelar = new BotaoToque(QStringLiteral("&Cancelar"), BotaoToque::Papel::Fechar, this);
  cancelar->setObjectName(QStringLiteral("cancelar"));
  selecionar_ = new BotaoToque(QStringLiteral("&Selecionar"), BotaoToque::Papel::Acao, this);
  selecionar_->setObjectName(QStringLiteral("selecionar"));
  for (auto* b : {cancelar, selecionar_}) {
    b->setMinimumHeight(58);
    fim->addWidget(b, 1);
  }
  l->addLayout(fim);

  connect(cancelar, &QAbstractButton::clicked, this, &QDialog::reject);
  // With nothing selected the press is ignored and the dialog stays open, so an accepted dialog
  // had a row selected at that moment. The activation and Enter handlers below keep the same rule.
  connect(selecionar_, &QAbstractButton::clicked, this, [this] {
    if (recNoEscolhido() > 0) accept();
  });
  connect(tabela_, &QAbstractItemView::activated, this, [this] {
    if (recNoEscolhido() > 0) accept();
  });
  connect(filtro_, &QLineEdit::returnPressed, this, [this] {
    if (recNoEscolhido() > 0) accept();
  });
  connect(filtro_, &QLineEdit::textChanged, this, [this](const QString& t) {
    // The text is matched literally, so a dot or an asterisk typed by the operator is no wildcard.
    ordem_->setFilterFixedString(t);
    // When filtering leaves no selection, the first row shown is taken, so Enter in the filter
    // field can confirm it straight away.
    if (!tabela_->selectionModel()->hasSelection() && ordem_->rowCount() > 0) tabela_->selectRow(0);
    atualizaBotao();
  });
  // This must come after setModel, which gives the table a new selection model; a connection made
  // earlier would listen to the old one.
  connect(tabela_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { atualizaBotao(); });

  // The row the dataset stands on is selected at start.
  if (dados.Active() && !dados.IsEmpty()) {
    const int atual = dados.RecNo();
    for (int r = 0; r < ordem_->rowCount(); ++r)
      if (ordem_->index(r, 0).data(kRecNo).toInt() == atual) {
        tabela_->selectRow(r);
        break;
      }
  }
  // With an empty dataset no selection signal arrives, so the button's first state is set by hand.
  atualizaBotao();
  filtro_->setFocus();
}

// Returns 0 for no selection, and callers treat anything not positive as none. The index belongs
// to the proxy, which passes the role on to the source cell, so no row mapping is needed.
int PesquisaDialog::recNoEscolhido() const {
  const QModelIndexList linhas = tabela_->selectionModel()->selectedRows();
  if (linhas.isEmpty()) return 0;
  return linhas.first().data(kRecNo).toInt();
}

// Walks the proxy instead of the model, so the list follows the current filter and sort order.
QList<int> PesquisaDialog::linhasMostradas() const {
  QList<int> r;
  for (int i = 0; i < ordem_->rowCount(); ++i) r << ordem_->index(i, 0).data(kRecNo).toInt();
  return r;
}

QStringList PesquisaDialog::titulos() const {
  QStringList r;
  for (int c = 0; c < modelo_->columnCount(); ++c) r << modelo_->headerData(c, Qt::Horizontal).toString();
  return r;
}

void PesquisaDialog::atualizaBotao() { selecionar_->setEnabled(recNoEscolhido() > 0); }

}  // namespace dor00002::qt
