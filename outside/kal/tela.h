// The shared package's helpers of a screen: the footer of the screen-code
// label and the translation of a form's captions.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kal {

// The footer text of a screen: its code; with `comData` true, " - " and
// today's date (dd/mm/yyyy) after it; with `prefixo` "S", the word "Tela"
// and a blank before it. The Menu Fiscal asks (false, "KAL00700", "N").
std::string MontaRodapeGeral(bool comData, std::string_view codigoTela, std::string_view prefixo);

// The translator of captions the host installs for a station in another
// language: the caption's text in, the text to show out. Without one every
// caption stays as the form has it.
using Tradutor = std::function<std::string(std::string_view)>;
void SetTradutor(Tradutor t);
// Each caption through the translator, in place.
void Trad(const std::vector<std::string*>& captions);

}  // namespace kal
