// The form driven from a script, one command per line, for integrators and
// tests:
//   click NAME | key Esc|F2|F3|F6|F7|F8 | set NAME TEXT
//   answer calendar DATE | answer keypad DIGITS|cancel | answer search ROW|cancel
//   state | messages
// `state` prints the controls as JSON ("enabled" is what the operator gets: a
// button whose action this build lacks has "enabled" and "action" false),
// `messages` the messages shown since
// the last `messages`. Blank lines and lines starting with '#' are skipped.
#pragma once

#include <iosfwd>
#include <string>

#include "kal/messages.h"

namespace dor00002 {
class ScriptedDialogs;
}

namespace cli::form {

class TfrmRelFiscais;

// The form's state as JSON text.
std::string StateJson(TfrmRelFiscais& form);
std::string MessagesJson(const std::vector<kal::ShownMessage>& messages);

// Runs the script until its end or until the form closes. A line that cannot
// be run stops the script with an error naming the line (std::runtime_error).
void RunFormScript(TfrmRelFiscais& form, dor00002::ScriptedDialogs& dialogs, kal::RecordingMessageSink& messages,
                   std::istream& in, std::ostream& out);

}  // namespace cli::form
