/*
 * Carries out the dialog calls as plain text on one output stream and one input stream. The three
 * asking dialogs share the line reader le, whose empty result means cancel, and they repeat the
 * question until the answer is valid or absent. The progress bar redraws itself on a single line
 * and leaves a flag set, which the closing call uses to end that line.
 */
#include "dor00002/console_dialogs.h"

#include <algorithm>

#include "kal/rtl.h"
#include "kal/text.h"

namespace dor00002 {

namespace {
// Rows listed at a time in a search.
constexpr int kLinhasPorPagina = 20;
}  // namespace

ConsoleDialogs::ConsoleDialogs(std::istream& in, std::ostream& out, std::filesystem::path stationDir)
    : Dialogs(std::move(stationDir)), in_(in), out_(out) {}

std::optional<std::string> ConsoleDialogs::le(std::string_view pergunta) {
  out_ << pergunta << std::flush;
  std::string linha;
  if (!std::getline(in_, linha)) {
    out_ << "\n";
    return std::nullopt;
  }
  // Input with CR LF line ends leaves the CR on the line after getline.
  if (!linha.empty() && linha.back() == '\r') linha.pop_back();
  linha = kal::Trim(linha);
  // A line of blanks counts as empty too, so callers see the same result as at the end of the
  // input.
  if (linha.empty()) return std::nullopt;
  return linha;
}

void ConsoleDialogs::AtivaProcesso(const void*, std::string_view texto, int, int) {
  out_ << texto << " ..." << std::endl;
}

void ConsoleDialogs::DesativaProcesso() {
  // The bar leaves the cursor on its own line, so a line break is due only if one was drawn.
  if (barraAberta_) out_ << "\n";
  barraAberta_ = false;
  out_ << std::flush;
}

void ConsoleDialogs::UpdBarraProgresso(int posicao, int maximo, std::string_view texto) {
  constexpr int largura = 30;
  // A maximum of zero or less shows 0%, which avoids the division. For 3 of 8 the result is 37%,
  // then 37 * 30 / 100 = 11 marks and 19 blanks.
  const int p = maximo > 0 ? std::clamp(posicao, 0, maximo) * 100 / maximo : 0;
  const int cheio = p * largura / 100;
  // The carriage return goes back to the start of the line, so each call overwrites the previous
  // bar.
  out_ << "\r[" << std::string(static_cast<std::size_t>(cheio), '#')
       << std::string(static_cast<std::size_t>(largura - cheio), ' ') << "] " << p << "% " << texto << std::flush;
  barraAberta_ = true;
}

std::string ConsoleDialogs::TouchCalendar(int, int, int) {
  for (;;) {
    auto r = le("Data (dd/mm/aaaa, vazio cancela): ");
    if (!r) return {};
    // Formatting the parsed date again gives callers one fixed layout, whatever form the parser
    // accepted.
    if (auto d = kal::TryStrToDate(*r)) return kal::FormatDateTime("dd/mm/yyyy", *d);
    out_ << "\"" << *r << "\" não é uma data válida." << std::endl;
  }
}

bool ConsoleDialogs::TecladoNumerico(std::string& valor, std::string_view titulo, std::string_view rotulo,
                                     std::string_view textoVazio, int tamanho, int, int, int, int, int) {
  if (!titulo.empty()) out_ << titulo << std::endl;
  for (;;) {
    auto r = le(std::string(rotulo) + (textoVazio.empty() ? "" : " (" + std::string(textoVazio) + ")") + ": ");
    // Returns before valor is touched, which keeps the caller's value on cancel.
    if (!r) return false;
    bool digitos = true;
    for (char c : *r)
      if (c < '0' || c > '9') digitos = false;
    if (!digitos) {
      out_ << "Digite apenas números." << std::endl;
      continue;
    }
    // A tamanho of zero or less means no length limit.
    if (tamanho > 0 && static_cast<int>(r->size()) > tamanho) {
      out_ << "No máximo " << tamanho << " dígitos." << std::endl;
      continue;
    }
    valor = *r;
    return true;
  }
}

bool ConsoleDialogs::Pesquisa(ds::Dataset& dados, std::string_view, std::string_view, int, int, int, int, int) {
  if (!dados.Active() || dados.IsEmpty()) {
    out_ << "Nenhum registro para pesquisar." << std::endl;
    return false;
  }
  std::vector<int> campos;
  for (int i = 0; i < dados.FieldCount(); ++i)
    if (dados.Fields(i).Visible()) campos.push_back(i);
  // The search lists the rows from a copy so the dataset's cursor moves only
  // when a row is chosen.
  ds::Dataset copia(dados);
  std::string filtro;
  for (;;) {
    // Rebuilt from all rows in each round, so a new filter replaces the previous one instead of
    // narrowing it.
    std::vector<int> linhas;
    for (copia.First(); !copia.Eof(); copia.Next()) {
      // An empty filter matches each row; otherwise one visible field containing the text, in
      // upper case on both sides, is enough.
      bool bate = filtro.empty();
      for (int c : campos)
        if (!bate && kal::UpperCase(copia.Fields(c).AsString()).find(kal::UpperCase(filtro)) != std::string::npos)
          bate = true;
      if (bate) linhas.push_back(copia.RecNo());
    }
    std::string cab = "   #";
    for (int c : campos) cab += "  " + copia.Fields(c).DisplayLabel();
    out_ << cab << std::endl;
    int mostradas = 0;
    for (int recNo : linhas) {
      if (++mostradas > kLinhasPorPagina) {
        // With 25 matches, 20 are listed and this line reports 5 more. Those 5 stay in linhas, so
        // their numbers can still be chosen.
        out_ << "   ... " << (linhas.size() - kLinhasPorPagina) << " mais; digite um texto para filtrar" << std::endl;
        break;
      }
      copia.SetRecNo(recNo);
      std::string l = kal::TamFixoR(std::to_string(recNo), 4);
      for (int c : campos) l += "  " + copia.Fields(c).AsString();
      out_ << l << std::endl;
    }
    auto r = le("Número do registro, texto para filtrar (vazio cancela): ");
    if (!r) return false;
    // An answer that parses as an integer is taken as a record number, never as filter text.
    if (auto n = kal::TryStrToInt(*r)) {
      if (std::find(linhas.begin(), linhas.end(), *n) != linhas.end()) {
        // Relies on the copy numbering its records as the original does.
        dados.SetRecNo(*n);
        return true;
      }
      out_ << "Registro " << *n << " não está na lista." << std::endl;
      continue;
    }
    filtro = *r;
  }
}

}  // namespace dor00002
