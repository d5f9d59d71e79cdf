// The model under a grid of the Menu Fiscal: the grid's columns over its
// dataset, one row per record in the dataset's current order, each cell the
// text its field gives (as ds::Field::AsString gives it), the record number
// (RecNo) of each row under kRecNo. It keeps no copy of the rows: the view
// asks for the cells it draws, and Atualiza() tells it the dataset has
// changed (after each handler). The form's cursor never moves.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "Cli_kal00700/form/controls.h"
#include "dataset/dataset.h"

namespace cli::form::view {

// The text of a stored value of a field of type `type`: what the field's
// AsString gives at that record.
std::string TextoDoValor(const ds::Value& v, ds::FieldType type);

class ModeloGrade : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kRecNo = Qt::UserRole + 1;

  explicit ModeloGrade(const Grid& grade, QObject* parent = nullptr);

  // The dataset may have changed: rows, fields, or opened and closed.
  void Atualiza();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const Grid& grade_;
  // As of the last Atualiza: the rows, and each column's field (its index
  // and type; -1 when the dataset has no such field).
  int linhas_ = 0;
  struct Campo {
    int indice = -1;
    ds::FieldType tipo = ds::FieldType::String;
  };
  std::vector<Campo> campos_;
};

}  // namespace cli::form::view
