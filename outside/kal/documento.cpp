/*
 * Tells which kind of taxpayer document a text is by recomputing its check digits. The text is
 * first reduced to upper-case letters and digits, then its length and character set choose the CPF
 * or the CNPJ rule, and the two computed digits are compared with the last two characters. Both
 * rules share one modulo 11 routine and differ only in the highest weight.
 */
#include "kal/documento.h"

#include <algorithm>

namespace kal {

namespace {

bool digito(char c) { return c >= '0' && c <= '9'; }
bool maiuscula(char c) { return c >= 'A' && c <= 'Z'; }

// Modulo 11 with weights from 2 at the right, rising to `maximo` and
// starting again: 0 when the remainder is under 2, else 11 minus it. The
// value of a character is its code minus 48.
char digitoMod11(std::string_view s, int maximo) {
  int soma = 0, peso = 2;
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    // For "12ABC34501DE" with maximo 9 the sum is 459, the remainder 8 and the digit 3; with that
    // 3 appended the sum is 424, the remainder 6 and the digit 5.
    soma += (static_cast<unsigned char>(*it) - 48) * peso;
    peso = peso == maximo ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

bool repetido(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [&](char c) { return c == s.front(); });
}

}  // namespace

std::string LimpaDocumento(std::string_view documento) {
  std::string r;
  r.reserve(documento.size());
  for (char c : documento) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (digito(c) || maiuscula(c)) r += c;
  }
  return r;
}

std::string DigitosCNPJ(std::string_view base12) {
  if (base12.size() != 12 ||
      !std::all_of(base12.begin(), base12.end(), [](char c) { return digito(c) || maiuscula(c); }))
    return {};
  std::string s(base12);
  s += digitoMod11(s, 9);
  // The second digit is computed over the base and the first digit together, so the order of the
  // two appends matters.
  s += digitoMod11(s, 9);
  return s.substr(12);
}

std::string DigitosCPF(std::string_view base9) {
  if (base9.size() != 9 || !std::all_of(base9.begin(), base9.end(), digito)) return {};
  std::string s(base9);
  // Nine or ten characters use weights up to 10 or 11, so for a CPF the weights never start again.
  s += digitoMod11(s, 11);
  s += digitoMod11(s, 11);
  return s.substr(9);
}

TipoDocumento TipoDoDocumento(std::string_view documento) {
  const std::string d = LimpaDocumento(documento);
  const bool numerico = std::all_of(d.begin(), d.end(), digito);
  if (d.size() == 11 && numerico)
    return !repetido(d) && DigitosCPF(std::string_view(d).substr(0, 9)) == d.substr(9) ? TipoDocumento::CPF
                                                                                       : TipoDocumento::Invalido;
  if (d.size() != 14 || !digito(d[12]) || !digito(d[13])) return TipoDocumento::Invalido;
  if (DigitosCNPJ(std::string_view(d).substr(0, 12)) != d.substr(12)) return TipoDocumento::Invalido;
  if (numerico) return repetido(d) ? TipoDocumento::Invalido : TipoDocumento::CNPJ;
  return TipoDocumento::CNPJAlfanumerico;
}

std::string_view NomeTipoDocumento(TipoDocumento tipo) {
  switch (tipo) {
    case TipoDocumento::CPF: return "CPF";
    case TipoDocumento::CNPJ: return "CNPJ";
    case TipoDocumento::CNPJAlfanumerico: return "CNPJ alfanumérico";
    case TipoDocumento::Invalido: break;
  }
  return "inválido";
}

}  // namespace kal
