// The search dialog over a dataset: the visible fields as columns titled by
// their display labels, a filter that keeps the rows holding the typed text
// in any column, columns sorted by a press on their title, and "Cancelar" /
// "Selecionar". The dataset's cursor moves only when a row is chosen.
#pragma once

#include <QDialog>

class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace ds {
class Dataset;
}

namespace dor00002::qt {

class BotaoToque;

class PesquisaDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PesquisaDialog(const ds::Dataset& dados, QWidget* parent = nullptr);

  // The record number (RecNo in the dataset's order) of the row chosen or
  // selected; 0 when none.
  int recNoEscolhido() const;

  QTableView* tabela() const { return tabela_; }
  QLineEdit* filtro() const { return filtro_; }
  // Record numbers of the rows shown, top to bottom.
  QList<int> linhasMostradas() const;
  QStringList titulos() const;

 private:
  void atualizaBotao();

  QLineEdit* filtro_;
  QTableView* tabela_;
  QStandardItemModel* modelo_;
  QSortFilterProxyModel* ordem_;
  BotaoToque* selecionar_;
};

}  // namespace dor00002::qt
