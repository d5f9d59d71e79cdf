// The controls of the Menu Fiscal window as plain state. The form's handlers
// change them; a view (the Qt window, the scripted command line, tests) only
// reads them and forwards the operator's clicks and keys.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
class Dataset;
}

namespace cli::form {

struct Geometry {
  int left = 0, top = 0, width = 0, height = 0;
};

struct Control {
  virtual ~Control() = default;
  std::string name;
  Geometry geometry;
  bool enabled = true;
  bool visible = true;
};

struct Button : Control {
  std::string caption;
  bool down = false;  // the sticky state of the range buttons
};

struct Edit : Control {
  std::string text;
  int maxLength = 0;  // 0: no limit
  // Text typed or set, cut to the maximum length as the field accepts it.
  void setText(const std::string& t);
};

struct Label : Control {
  std::string caption;
};

struct Notebook : Control {
  std::vector<std::string> pages;
  std::string page;  // the selected page; empty selects none
};

struct Panel : Control {};

// A read-only data grid: the columns it shows of its dataset, the row of
// the dataset's cursor marked. Without a dataset, or with it closed, the
// grid is empty.
struct GridColumn {
  std::string field;
  std::string title;
  int width = 0;  // 0: as wide as the title
};

struct Grid : Control {
  const ds::Dataset* dataset = nullptr;
  std::vector<GridColumn> columns;
};

// One row of the form's table of controls (controles.def): what a control
// is, where it sits and in what. Views place their widgets from it.
enum class ControlKind { Button, Edit, Label, Notebook, Panel, Grid };
// The part a button plays, which a view draws in its own colours.
enum class Role { Menu, Action, Choice, Auxiliary, Close };

struct ControlRow {
  ControlKind kind = ControlKind::Button;
  std::string_view name;       // the member's name; the name in scripts
  std::string_view caption;    // buttons and labels
  int maxLength = 0;           // fields; 0: no limit
  Geometry place;              // relative to the container
  std::string_view container;  // "" the window, else a notebook or panel
  std::string_view page;       // the page of the notebook `container`
  Role role = Role::Menu;
};

// Every row, in window order; and the row of a name (nullptr: none).
std::span<const ControlRow> ControlRows();
const ControlRow* FindControlRow(std::string_view name);

}  // namespace cli::form
