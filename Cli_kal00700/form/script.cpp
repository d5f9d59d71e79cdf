/*
 * Drives the form from text commands and reports what an operator would see as JSON. RunFormScript
 * reads a line, splits off its command and then acts on the form, prepares a dialog's answer or
 * writes output. A click runs to its end before the next line is read, so the answer to a dialog
 * must come before the click that opens it. Errors raised by the helpers get their line number in
 * RunFormScript.
 */
#include "Cli_kal00700/form/script.h"

#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::form {

using nlohmann::json;

std::string StateJson(TfrmRelFiscais& form) {
  json controls = json::object();
  for (Control* c : form.Controls()) {
    // What the operator gets: a button without an action is disabled.
    json j = {{"enabled", form.Habilitado(*c)}, {"visible", c->visible},      {"left", c->geometry.left},
              {"top", c->geometry.top},         {"width", c->geometry.width}, {"height", c->geometry.height}};
    // The common fields are already in j; this chain adds those of the control's type. A control
    // of another type keeps the common ones. With "action" beside "enabled", a reader can tell a
    // button that lacks an action from one the form disabled.
    if (auto* b = dynamic_cast<Button*>(c)) {
      j["caption"] = b->caption;
      j["down"] = b->down;
      j["action"] = form.TemAcao(c->name);
    } else if (auto* e = dynamic_cast<Edit*>(c)) {
      j["text"] = e->text;
      j["maxLength"] = e->maxLength;
    } else if (auto* l = dynamic_cast<Label*>(c)) {
      j["caption"] = l->caption;
    } else if (auto* n = dynamic_cast<Notebook*>(c)) {
      j["page"] = n->page;
    }
    controls[c->name] = std::move(j);
  }
  // The panels over the menu: those of the window itself.
  json panels = json::object();
  // Panels inside another container are left out. Each row taken here must have its control in the
  // form, since the result of FindControl is dereferenced at once.
  for (const ControlRow& r : ControlRows())
    if (r.kind == ControlKind::Panel && r.container.empty())
      panels[std::string(r.name)] = form.FindControl(r.name)->visible;
  return json{{"caption", form.Caption},
              {"focus", form.focus},
              {"closed", form.closed},
              {"operation", form.operacao},
              {"notebook",
               {{"visible", form.ntbMenuFiscal.visible},
                {"page", form.ntbMenuFiscal.page},
                {"left", form.ntbMenuFiscal.geometry.left},
                {"top", form.ntbMenuFiscal.geometry.top},
                {"height", form.ntbMenuFiscal.geometry.height}}},
              {"panels", panels},
              {"controls", controls}}
      .dump(2);
}

// The kind is written as the enumeration's number, so reordering the enumeration changes this
// output. With no messages the result is an empty array.
std::string MessagesJson(const std::vector<kal::ShownMessage>& messages) {
  json list = json::array();
  for (const auto& m : messages)
    list.push_back({{"text", m.text}, {"kind", static_cast<int>(m.kind)}, {"scheme", m.scheme}});
  return list.dump(2);
}

namespace {
// Letter case does not matter: "esc" and "Esc" give the same key.
Key parseKey(const std::string& k) {
  const std::string u = kal::UpperCase(k);
  if (u == "ESC") return Key::Esc;
  if (u == "F2") return Key::F2;
  if (u == "F3") return Key::F3;
  if (u == "F6") return Key::F6;
  if (u == "F7") return Key::F7;
  if (u == "F8") return Key::F8;
  throw std::runtime_error("unknown key \"" + k + "\" (Esc, F2, F3, F6, F7 or F8)");
}

// The first word of `line` and the rest after one blank.
std::pair<std::string, std::string> word(const std::string& line) {
  // Just the first blank is consumed: "edtdata1 10 20" gives "edtdata1" and "10 20". A second
  // blank stays at the start of the rest, which is why several callers trim it.
  const std::size_t sp = line.find(' ');
  if (sp == std::string::npos) return {line, ""};
  return {line.substr(0, sp), line.substr(sp + 1)};
}
}  // namespace

void RunFormScript(TfrmRelFiscais& form, dor00002::ScriptedDialogs& dialogs, kal::RecordingMessageSink& messages,
                   std::istream& in, std::ostream& out) {
  std::string line;
  int number = 0;
  // The closed flag is tested first, so lines after the one that closes the form stay unread in
  // the stream.
  while (!form.closed && std::getline(in, line)) {
    // Counted before blank lines and comments are skipped, so the number in an error matches the
    // script's own lines.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = kal::Trim(line);
    if (t.empty() || t[0] == '#') continue;
    try {
      auto [cmd, rest] = word(t);
      if (cmd == "click") {
        if (!form.Click(kal::Trim(rest)))
          throw std::runtime_error("\"" + kal::Trim(rest) + "\" has no action in this build");
      } else if (cmd == "key") {
        form.FormKeyDown(parseKey(kal::Trim(rest)));
      } else if (cmd == "set") {
        // The text keeps its inner blanks, and a name alone sets an empty text. Exactly one blank
        // must follow "set"; with two, the name comes out empty.
        auto [name, text] = word(rest);
        form.SetText(name, text);
      } else if (cmd == "answer") {
        auto [what, value] = word(rest);
        value = kal::Trim(value);
        if (what == "calendar") {
          if (value == "cancel") dialogs.CancelaCalendario();
          else dialogs.RespondeCalendario(value);
        } else if (what == "keypad") {
          if (value == "cancel") dialogs.CancelaTeclado();
          else dialogs.RespondeTeclado(value);
        } else if (what == "search") {
          if (value == "cancel") {
            dialogs.CancelaPesquisa();
          } else {
            auto row = kal::TryStrToInt(value);
            // Rows count from 1, so "0" is refused like "abc". The upper end is not checked here,
            // as the list is not open yet.
            if (!row || *row < 1) throw std::runtime_error("answer search takes a row number from 1, or cancel");
            dialogs.RespondePesquisa(*row);
          }
        } else {
          throw std::runtime_error("answer takes calendar, keypad or search");
        }
      } else if (cmd == "state") {
        out << StateJson(form) << "\n";
      } else if (cmd == "messages") {
        out << MessagesJson(messages.messages) << "\n";
        // Emptied once printed, so the next "messages" starts from here.
        messages.messages.clear();
      } else {
        throw std::runtime_error("unknown command \"" + cmd + "\"");
      }
    } catch (const std::runtime_error& e) {
      throw std::runtime_error("script line " + std::to_string(number) + ": " + e.what());
    } catch (const std::invalid_argument& e) {
      throw std::runtime_error("script line " + std::to_string(number) + ": " + e.what());
    }
    // Lets a program that drives the form through a pipe read each reply before it sends the next
    // command.
    out.flush();
  }
}

}  // namespace cli::form
