// The Sintegra file of Convênio ICMS 57/95 for a shop or restaurant with
// fiscal printers, composed from what the store holds: records 10 and 11
// (the establishment), 50 and 54 (NF-e notes), group 60 (60M and its 60A per
// reduction Z, 60D per product and day, 60I per coupon item and 60R per
// product and month as the state asks), 61 and 61R (manual documents), 75
// (every product code used) and 90 (the counts).
//
// Amounts are whole cents and quantities whole thousandths, so every sum is
// exact; rates are hundredths of a percent (17% is 1700).
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tvltab::sintegra {

// A value that does not fit its field, or a field the layout cannot hold.
struct LayoutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Record 10 and 11: the establishment.
struct Informante {
  std::string cnpj, ie, nome, municipio, uf, fax;
  std::string logradouro, numero, complemento, bairro, cep, contato, telefone;
};

// What the settings decide (record 10's three codes; which of 60D, 60I and
// 60R the state asks for).
struct Opcoes {
  char convenio = '3';
  char natureza = '3';
  char finalidade = '1';
  bool r60D = true, r60I = false, r60R = false;
};

// One totalizer of a reduction Z: a rate ("1700") or F, I, N, CANC, DESC, ISS.
struct Totalizador {
  std::string codigo;
  std::int64_t valor = 0;
};

struct Reducao {
  std::string data;  // yyyymmdd, the movement day
  std::string serie;
  int ordem = 0;  // the printer's order number on the station
  std::string modelo = "2D";
  std::int64_t cooIni = 0, cooFin = 0, crz = 0, cro = 0;
  std::int64_t vendaBruta = 0, grandeTotal = 0;
  std::vector<Totalizador> totalizadores;
};

// One item of a valid coupon (the source of 60D, 60I and 60R).
struct ItemCupom {
  std::string data;  // yyyymmdd, the movement day of the coupon
  std::string serie;
  std::int64_t coo = 0;
  int item = 0;
  std::string produto;
  std::int64_t quantidade = 0, valor = 0, base = 0, icms = 0;
  std::string situacao;  // "1700", "F", "I", "N"
};

struct ItemNota {
  std::string cfop, cst, produto;
  int item = 0;
  std::int64_t quantidade = 0, valor = 0, desconto = 0, base = 0, baseSt = 0, ipi = 0;
  int aliquota = 0;
  std::int64_t frete = 0, seguro = 0, outrasDespesas = 0;
};

struct Nota {
  std::string cnpj, ie, data, uf, modelo, serie, numero;
  char emitente = 'P';  // P own, T a third party's
  char situacao = 'N';  // N normal, S cancelled
  std::vector<ItemNota> itens;
};

// A consumer note written by hand (model 02) and its items.
struct ItemManual {
  std::string produto;
  std::int64_t quantidade = 0, valor = 0;
  char tributacao = 'T';  // T taxed at `aliquota`, F substituted, I exempt, N not levied
  int aliquota = 0;
};

struct DocManual {
  std::string data, modelo = "02", serie, subserie;
  std::int64_t numero = 0;
  std::vector<ItemManual> itens;
};

struct Produto {
  std::string codigo, ncm, descricao, unidade;
  int aliquotaIcms = 0;
};

struct Dados {
  Informante informante;
  std::string dataIni, dataFim;  // yyyymmdd
  std::vector<Nota> notas;
  std::vector<Reducao> reducoes;
  std::vector<ItemCupom> itensCupom;
  std::vector<DocManual> manuais;
  std::map<std::string, Produto> produtos;
};

// The file's lines, each of 126 characters of plain ASCII, in the order of
// the layout (10, 11, 50, 54, 60, 61, 75, 90; group 60 by reduction: its 60M,
// 60A, 60D and 60I lines, then every 60R). Throws LayoutError naming the
// record and the field of a value that does not fit.
std::vector<std::string> Compor(const Dados& dados, const Opcoes& opcoes);

// The record 90 lines for lines already composed (10 to 75): one pair per
// record type present, "99" with every line of the file, nine pairs a line.
std::vector<std::string> Registros90(const std::vector<std::string>& linhas, const std::string& cnpj,
                                     const std::string& ie);

// Plain ASCII: accents dropped, other characters outside ASCII become blanks.
std::string Ascii(const std::string& utf8);

}  // namespace tvltab::sintegra
