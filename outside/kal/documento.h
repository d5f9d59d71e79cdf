// CPF and CNPJ as the federal revenue issues them. Since July 2026 a new
// CNPJ may hold upper-case letters in its first twelve characters (the
// alphanumeric CNPJ); its two check digits stay numeric and are computed on
// each character's code minus 48 ('0' to '9' are 0 to 9, 'A' is 17 ... 'Z'
// is 42). A document is therefore text that is validated, never a number.
#pragma once

#include <string>
#include <string_view>

namespace kal {

enum class TipoDocumento {
  Invalido,          // none of the forms below, or wrong check digits
  CPF,               // 11 digits
  CNPJ,              // 14 digits
  CNPJAlfanumerico,  // 12 characters 0-9/A-Z with at least one letter, then 2 digits
};

// The document without its punctuation and blanks: letters (upper-cased)
// and digits are kept in their order, everything else is dropped.
// "12.abc.345/01de-35" gives "12ABC34501DE35".
std::string LimpaDocumento(std::string_view documento);

// What the document is, after LimpaDocumento. A CPF or numeric CNPJ of one
// repeated digit (000.000.000-00, 11111111111111 ...) is invalid although
// its check digits add up.
TipoDocumento TipoDoDocumento(std::string_view documento);
inline bool DocumentoValido(std::string_view documento) {
  return TipoDoDocumento(documento) != TipoDocumento::Invalido;
}
// "CPF", "CNPJ", "CNPJ alfanumérico" or "inválido".
std::string_view NomeTipoDocumento(TipoDocumento tipo);

// The two check digits of the first twelve characters of a CNPJ (digits or
// upper-case letters), or of the first nine digits of a CPF; empty when the
// base is not of that form.
std::string DigitosCNPJ(std::string_view base12);
std::string DigitosCPF(std::string_view base9);

}  // namespace kal
