// An independent reader of EFD ICMS/IPI files for the tests: it parses the
// lines back and checks them against the layout as this reader knows it,
// without any code of the composer: the framing, the field count of every
// register in the file's layout version, the register hierarchy and order,
// the block openings, the counts of every X990 and of 9900, 9990 and 9999,
// the references to 0150, 0190 and 0200, what model 65 leaves empty, the
// profile's registers, and the totals of C100 against C190, of H005 against
// H010 and of C190 and C490 against E110.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace efdtest {

struct Registro {
  int linha = 0;                    // from 1
  std::vector<std::string> campos;  // campos[0] is the register ("C100"); campos[i] is field i + 1
  const std::string& reg() const { return campos[0]; }
  const std::string& campo(std::size_t n) const { return campos.at(n - 1); }  // field n, from 1
};

struct Leitura {
  std::vector<Registro> registros;
  std::vector<std::string> erros;               // empty: the file is in order
  std::map<std::string, std::int64_t> porTipo;  // lines per register type
  std::string versao;
  bool ok() const { return erros.empty(); }
  // Every line of that register type.
  std::vector<const Registro*> todos(const std::string& reg) const;
};

// Reads lines without their line ends.
Leitura Le(const std::vector<std::string>& linhas);
// Reads the bytes of a written file: every line ended by CR LF, no UTF-8
// byte order mark; the text taken as Latin-1.
Leitura LeArquivo(const std::string& bytes);

// Every error joined by line feeds, for a test's message.
std::string Erros(const Leitura& l);

// A value "1234,56" in cents; throws std::invalid_argument for another form.
std::int64_t Centavos(const std::string& campo);

}  // namespace efdtest
