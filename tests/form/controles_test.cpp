// The table of controls: each row is the form's control of that name, at
// the row's place and with its caption, in a container that exists (a page
// its notebook has, or a panel), and a name the form script lists.
#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Cli_kal00700/form/script.h"
#include "form_fixture.h"

namespace {

cli::form::ControlKind kindOf(const cli::form::Control& c) {
  using K = cli::form::ControlKind;
  if (dynamic_cast<const cli::form::Button*>(&c)) return K::Button;
  if (dynamic_cast<const cli::form::Edit*>(&c)) return K::Edit;
  if (dynamic_cast<const cli::form::Label*>(&c)) return K::Label;
  if (dynamic_cast<const cli::form::Notebook*>(&c)) return K::Notebook;
  if (dynamic_cast<const cli::form::Panel*>(&c)) return K::Panel;
  return K::Grid;
}

}  // namespace

TEST_F(FormTest, EveryRowIsAControlInAContainerAndAScriptName) {
  using cli::form::ControlKind;
  const auto rows = cli::form::ControlRows();
  const auto& controls = form->Controls();
  ASSERT_EQ(controls.size(), rows.size()) << "a control listed without its row, or a row without its control";
  const auto state = nlohmann::json::parse(cli::form::StateJson(*form))["controls"];
  EXPECT_EQ(state.size(), rows.size());
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const cli::form::ControlRow& r = rows[i];
    const std::string name(r.name);
    EXPECT_TRUE(names.insert(r.name).second) << name << " has two rows";
    // The form's control of the row, in the row's order, as the row says.
    cli::form::Control* c = controls[i];
    ASSERT_EQ(c->name, name);
    EXPECT_EQ(form->FindControl(name), c) << name;
    EXPECT_EQ(cli::form::FindControlRow(name), &r) << name;
    EXPECT_EQ(kindOf(*c), r.kind) << name;
    const auto& g = c->geometry;
    EXPECT_EQ((std::array{g.left, g.top, g.width, g.height}),
              (std::array{r.place.left, r.place.top, r.place.width, r.place.height}))
        << name;
    if (auto* b = dynamic_cast<cli::form::Button*>(c)) {
      EXPECT_EQ(b->caption, r.caption) << name;
    } else if (auto* l = dynamic_cast<cli::form::Label*>(c)) {
      EXPECT_EQ(l->caption, r.caption) << name;
    } else if (auto* e = dynamic_cast<cli::form::Edit*>(c)) {
      EXPECT_EQ(e->maxLength, r.maxLength) << name;
    }
    if (r.kind != ControlKind::Button) {
      EXPECT_EQ(r.role, cli::form::Role::Menu) << name << " is no button";
    }
    // The script's name.
    EXPECT_TRUE(state.contains(name)) << name;
    // The container: the window, a page of a notebook, or a panel.
    if (r.container.empty()) {
      EXPECT_TRUE(r.page.empty()) << name;
      continue;
    }
    EXPECT_NE(r.container, r.name);
    const cli::form::ControlRow* pai = cli::form::FindControlRow(r.container);
    ASSERT_NE(pai, nullptr) << name << " is in \"" << r.container << "\", which has no row";
    if (pai->kind == ControlKind::Notebook) {
      const auto* n = dynamic_cast<cli::form::Notebook*>(form->FindControl(std::string(r.container)));
      ASSERT_NE(n, nullptr);
      EXPECT_NE(std::find(n->pages.begin(), n->pages.end(), r.page), n->pages.end())
          << name << " is on page \"" << r.page << "\", which " << n->name << " has not";
    } else {
      EXPECT_EQ(pai->kind, ControlKind::Panel) << name << " is in " << pai->name << ", no container";
      EXPECT_TRUE(r.page.empty()) << name << " names a page of the panel " << pai->name;
    }
  }
}
