/*
 * Writes and reads a command line in which every field, the last one included, ends in "_".
 * LeLinhaComando expects nine fields and checks the shape, the file type, the codes and then the
 * dates, throwing LinhaComandoInvalida at the first failure, so a LinhaComando it returns has
 * passed all of them.
 */
#include "tools/tvltab/linha_comando.h"

#include "kal/rtl.h"
#include "kal/text.h"

namespace tvltab {

// Nothing is escaped, so a field must not contain "_": "A_B" would be read back as two fields.
std::string MontaLinhaComando(const std::vector<std::string>& campos) {
  std::string s;
  for (const std::string& c : campos) s += c + "_";
  return s;
}

LinhaComando LeLinhaComando(std::string_view texto) {
  const std::string t = kal::Trim(std::string(texto));
  if (t.empty() || t.back() != '_')
    throw LinhaComandoInvalida("linha de comando \"" + t + "\": cada campo deve terminar em \"_\"");
  // The closing "_" is cut first because it ends the last field and does not separate it from
  // another.
  std::vector<std::string> c = kal::Split(t.substr(0, t.size() - 1), '_');
  if (c.size() != 9)
    throw LinhaComandoInvalida("linha de comando \"" + t + "\": " + std::to_string(c.size()) +
                               " campos, esperados 9 (tipo, empresa, data inicial, data final, inscrição "
                               "estadual, livro, filial, caixa, loja)");
  LinhaComando l;
  l.tipo = kal::UpperCase(kal::Trim(c[0]));
  if (l.tipo != "SINTEGRA" && l.tipo != "SPED" && l.tipo != "DIGITAL")
    throw LinhaComandoInvalida("linha de comando: tipo de arquivo desconhecido \"" + c[0] +
                               "\" (SINTEGRA, SPED ou DIGITAL)");
  l.cdEmpresa = kal::Trim(c[1]);
  // The date texts stay untrimmed so that messages quote them as given; trimming happens only for
  // parsing.
  l.dataIniTexto = c[2];
  l.dataFimTexto = c[3];
  l.inscEstadual = kal::Trim(c[4]);
  l.livro = kal::Trim(c[5]);
  l.cdFilial = kal::Trim(c[6]);
  l.cdCaixa = kal::Trim(c[7]);
  l.cdLoja = kal::Trim(c[8]);
  // inscEstadual is left out of this list, so it may be empty.
  const std::pair<const char*, const std::string*> codigos[] = {{"empresa", &l.cdEmpresa},
                                                                {"livro", &l.livro},
                                                                {"filial", &l.cdFilial},
                                                                {"caixa", &l.cdCaixa},
                                                                {"loja", &l.cdLoja}};
  for (const auto& [nome, v] : codigos)
    if (v->empty()) throw LinhaComandoInvalida(std::string("linha de comando: ") + nome + " vazio");
  const auto ini = kal::TryStrToDate(kal::Trim(l.dataIniTexto));
  if (!ini) throw LinhaComandoInvalida("linha de comando: data inicial inválida \"" + l.dataIniTexto + "\"");
  const auto fim = kal::TryStrToDate(kal::Trim(l.dataFimTexto));
  if (!fim) throw LinhaComandoInvalida("linha de comando: data final inválida \"" + l.dataFimTexto + "\"");
  // Dropping the time of day makes the comparison one of whole days; equal dates pass as a one-day
  // period.
  l.dataIni = kal::DateOf(*ini);
  l.dataFim = kal::DateOf(*fim);
  if (l.dataFim < l.dataIni)
    throw LinhaComandoInvalida("linha de comando: data final " + l.dataFimTexto + " anterior à inicial " +
                               l.dataIniTexto);
  return l;
}

}  // namespace tvltab
