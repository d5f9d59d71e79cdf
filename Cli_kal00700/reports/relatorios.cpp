/*
 * Composes printed reports as single strings, with every line break taken from a printer geometry
 * of column count and terminator. The table and transfer reports walk their dataset once and write
 * a heading whenever the key differs from the previous row, so their layout depends on the row
 * order they receive. The payment report first gathers its rows by day and then prints them
 * sorted. The dataset readers move the cursor they are given and do not put it back.
 */
#include "Cli_kal00700/reports/relatorios.h"

#include <algorithm>
#include <map>
#include <vector>

#include "kal/cripto.h"
#include "kal/printer_nf.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::reports {

namespace {

// A null column reads as empty text, so the line is still printed. A column the dataset lacks
// raises the field-not-found error.
std::string texto(const ds::Dataset& d, const char* campo) {
  const ds::Field& f = d.FieldByName(campo);
  return f.IsNull() ? std::string() : f.AsString();
}

// The station's date-time text; the date alone at midnight.
std::string abertura(const ds::Dataset& d) {
  const ds::Field& f = d.FieldByName("DTHRABERMESA");
  return f.IsNull() ? std::string() : kal::DateTimeToStr(f.AsDateTime());
}

// Active is tested first, so a dataset that was never opened counts as empty and IsEmpty is not
// asked of it.
bool vazio(const ds::Dataset& d) { return !d.Active() || d.IsEmpty(); }

}  // namespace

Geometria GeometriaImpNF(std::string_view idTipoImpNf3) {
  int encontrado = 0, colunas = 0;
  std::string nl, descricao;
  // The call answers through its four output arguments. Only the columns and the terminator go
  // into the geometry.
  kal::PropriedadesImpNF(idTipoImpNf3, encontrado, colunas, nl, descricao);
  return {colunas, nl};
}

// The 57-column rows end in LF followed by CR, the reverse of the usual pair. For example, type 17
// gives 57 columns, type 28 gives 46 and type 40 falls to the default of 48.
Geometria GeometriaImpFiscal(int t) {
  switch (t) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 17:
    case 25: return {57, "\n\r"};
    case 28: return {46, "\n"};
    default:
      // 1, 2, 14, 18 to 24, 27, 29, 31 to 34, and the types the table lacks.
      return {48, "\n"};
  }
}

GrupoMesa GrupoDe(std::string_view dsComanda) {
  // The prefix is compared with its case: "RES0012" is a table and "DLV7" an order, while "res1",
  // an empty text or anything shorter than three characters falls to the customer accounts.
  const std::string prefixo = kal::Utf8Substr(dsComanda, 0, 3);
  if (prefixo == "RES" || prefixo == "PKR") return GrupoMesa::Mesa;
  if (prefixo == "DLV") return GrupoMesa::Pedido;
  return GrupoMesa::ContaCliente;
}

std::string TextoMesasAbertas(ds::Dataset& mesas, const Geometria& g) {
  if (vazio(mesas)) return {};
  const std::string& nl = g.nl;
  std::string t = kal::Centraliza("Mesa/Conta Cliente Abertas", g.colunas) + nl;
  t += kal::Replicate("-", g.colunas) + nl;
  bool primeiro = true;
  // This starting value is also a real group, so primeiro is needed: without it a list that begins
  // with a table would get no heading.
  GrupoMesa anterior = GrupoMesa::Mesa;
  for (mesas.First(); !mesas.Eof(); mesas.Next()) {
    const std::string comanda = texto(mesas, "DSCOMANDA");
    const GrupoMesa grupo = GrupoDe(comanda);
    // Only neighbouring rows are compared. Rows in the order RES, DLV, RES give three headings,
    // the first one repeated.
    if (primeiro || grupo != anterior) {
      t += nl;
      switch (grupo) {
        case GrupoMesa::Mesa: t += "Mesas Abertas:" + nl + "Nr da Mesa       Data/Hora de abertura" + nl; break;
        case GrupoMesa::Pedido: t += "Pedidos Abertos:" + nl + "Nr do Pedido     Data/Hora de abertura" + nl; break;
        case GrupoMesa::ContaCliente:
          t += "Conta Cliente Abertas:" + nl + "Nr da Conta Cliente    Data/Hora de abertura" + nl;
          break;
      }
      primeiro = false;
      anterior = grupo;
    }
    // The gaps are fixed, not padded to a column. Dates meet their heading when the table number
    // has 4 characters (4 + 13 = 17) or the order number 10 (10 + 7 = 17), and for accounts when
    // DSCOMANDA has 10 (10 + 13 = 23).
    switch (grupo) {
      case GrupoMesa::Mesa: t += texto(mesas, "NRMESA") + std::string(13, ' ') + abertura(mesas) + nl; break;
      case GrupoMesa::Pedido: t += texto(mesas, "NRCOMANDA") + std::string(7, ' ') + abertura(mesas) + nl; break;
      case GrupoMesa::ContaCliente: t += comanda + std::string(13, ' ') + abertura(mesas) + nl; break;
    }
  }
  return t + nl + nl;
}

std::string TextoProdutosTransf(ds::Dataset& produtos, const Geometria& g) {
  if (vazio(produtos)) return {};
  const std::string& nl = g.nl;
  std::string t = kal::Centraliza("Transferência de produtos", g.colunas) + nl;
  t += kal::Replicate("-", g.colunas) + nl;
  bool primeiro = true;
  std::string destinoAnterior, origemAnterior;
  for (produtos.First(); !produtos.Eof(); produtos.Next()) {
    const std::string destino = texto(produtos, "NRMESA");
    const std::string origem = texto(produtos, "NRMESADSCOMORIT");
    // The pair is compared, not the two texts joined: tables 5 and 12 are
    // another transfer than tables 51 and 2.
    if (primeiro || destino != destinoAnterior || origem != origemAnterior) {
      // The blank line separates two transfers, so the first one goes without it, directly under
      // the rule.
      if (!primeiro) t += nl;
      t += "Mes Origem: " + origem + " -> Mesa Destino: " + destino + nl;
      t += "Código  -  Nome Produto   -    Qtde. -  Vr Unit." + nl;
      primeiro = false;
      destinoAnterior = destino;
      origemAnterior = origem;
    }
    const double quantidade = produtos.FieldByName("QTPRODCOMVEN").AsFloat();
    const double preco = produtos.FieldByName("VRPRECCOMVEN").AsFloat();
    // The left part is brought to 37 characters, then a space and the price in 10 make 48,
    // whatever g.colunas says. A code of 11 characters with a quantity such as 1.000 fills it
    // exactly: 11 + 1 + 19 + 1 + 5 = 37.
    const std::string parte = texto(produtos, "CDPRODUTO") + " " + kal::TamFixo(texto(produtos, "NMPRODUTO"), 19) +
                              " " + kal::FormatFloat("0.000", quantidade);
    t += kal::TamFixo(parte, 37) + " " + kal::TamFixoR(kal::FormatCurrency(preco), 10) + nl;
  }
  return t + nl + nl;
}

std::string PerfilRequisito(std::string_view sgEstado) {
  // Trimmed and upper-cased first, so " sc " gives profile V. An empty state gives ND.
  const std::string uf = kal::UpperCase(kal::Trim(sgEstado));
  if (uf == "MS" || uf == "PI") return "Perfil de Requisito: W";
  if (uf == "SC") return "Perfil de Requisito: V";
  if (uf == "TO") return "Perfil de Requisito: T";
  return "Perfil de Requisito: ND";
}

std::string TextoParametrosConfig(int idTipoImpFis, std::string_view sgEstadoFili) {
  const Geometria g = GeometriaImpFiscal(idTipoImpFis);
  return kal::Centraliza("Parâmetros de Configuração", g.colunas) + g.nl + kal::Replicate("=", g.colunas) + g.nl +
         PerfilRequisito(sgEstadoFili);
}

namespace {

std::string documento(std::string_view tipo, bool nfce) {
  if (tipo == "1") return nfce ? "NFC-e" : "Cupom Fiscal";
  if (tipo == "2") return "Comprov. Não Fiscal";
  if (tipo == "3") return "Nota Fiscal Manual";
  // An unknown kind is printed as its own code, so its total still shows on a line.
  return std::string(tipo);
}

std::string dataDe(std::string_view yyyymmdd) {
  // "20240307" becomes "07/03/2024". A text under eight characters, such as the empty one of a
  // null date, is printed as it came.
  if (yyyymmdd.size() < 8) return std::string(yyyymmdd);
  return std::string(yyyymmdd.substr(6, 2)) + "/" + std::string(yyyymmdd.substr(4, 2)) + "/" +
         std::string(yyyymmdd.substr(0, 4));
}

std::string valor(double v) { return kal::FormatFloat("#,##0.00", v); }

// Label on the left, value on the right, in the printer's columns.
std::string linha(std::string_view rotulo, const std::string& v, int colunas) {
  // The width is counted in characters, not bytes, so accented text does not shift the column.
  // With 48 columns and a value of 8 characters the label gets 39, and 39 + 1 + 8 = 48. The
  // minimum of 1 keeps the label width positive when the value fills the line, which then runs
  // past the columns.
  const int lv = static_cast<int>(kal::Utf8Length(v));
  const int resto = std::max(colunas - lv - 1, 1);
  return kal::TamFixo(rotulo, resto) + " " + v;
}

}  // namespace

std::string TextoMeiosPagamento(ds::Dataset& a2, std::string_view dataIni, std::string_view dataFim, bool nfce,
                                const Geometria& g, bool comTitulo) {
  struct Linha {
    std::string meio, tipo;
    double total = 0;
  };
  // Day (yyyymmdd) -> the payment means of the day, in the order they came.
  std::map<std::string, std::vector<Linha>> dias;
  // Without rows the map stays empty and the report is still composed, with the no-payment line
  // and a zero total, unlike the table and transfer reports.
  if (!vazio(a2)) {
    for (a2.First(); !a2.Eof(); a2.Next()) {
      const std::string dia = texto(a2, "DATA_MOVIMENTO");
      const std::string meio = kal::Trim(texto(a2, "NMTIPORECE"));
      const std::string tipo = kal::Trim(texto(a2, "TIPO"));
      const double total = a2.FieldByName("TOTAL").AsFloat();
      auto& linhas = dias[dia];
      // Rows of one day with the same trimmed means and kind are merged: 100.00 and 50.00 become
      // one line of 150.00. The same means under another kind keeps its own line.
      auto it =
          std::find_if(linhas.begin(), linhas.end(), [&](const Linha& l) { return l.meio == meio && l.tipo == tipo; });
      if (it == linhas.end()) linhas.push_back({meio, tipo, total});
      else it->total += total;
    }
  }
  const std::string& nl = g.nl;
  const int w = g.colunas;
  std::string t = comTitulo ? kal::Centraliza("Meios de Pagamento", w) + nl : std::string();
  t += kal::Centraliza("Período: " + std::string(dataIni) + " a " + std::string(dataFim), w) + nl;
  t += kal::Replicate("-", w) + nl;
  if (dias.empty()) t += "Nenhum pagamento no período" + nl;
  double periodo = 0;
  // The map runs in text order of its keys, which for yyyymmdd is date order, whatever order the
  // rows came in.
  for (auto& [dia, linhas] : dias) {
    std::stable_sort(linhas.begin(), linhas.end(), [](const Linha& a, const Linha& b) {
      return a.meio != b.meio ? a.meio < b.meio : a.tipo < b.tipo;
    });
    t += "Data: " + dataDe(dia) + nl;
    double soma = 0;
    for (const Linha& l : linhas) {
      t += linha(l.meio + " - " + documento(l.tipo, nfce), valor(l.total), w) + nl;
      soma += l.total;
    }
    t += linha("Total do dia", valor(soma), w) + nl + nl;
    periodo += soma;
  }
  t += kal::Replicate("-", w) + nl;
  t += linha("Total do período", valor(periodo), w) + nl;
  return t;
}

std::string TextoIdentificacao(const ds::Dataset& identPaf, std::string_view titulo, const Geometria& g) {
  const int chave = kal::CriptoKey();
  auto campo = [&](const char* nome) -> std::string {
    if (!identPaf.Active() || identPaf.IsEmpty()) return {};
    // FindField returns null for a missing column, so an absent field leaves its label with an
    // empty value instead of raising an error.
    const ds::Field* f = identPaf.FindField(nome);
    return f && !f->IsNull() ? kal::Uncripto(f->AsString(), chave) : std::string();
  };
  const std::pair<const char*, const char*> linhas[] = {
      {"CNPJ: ", "NRCNPJZELMORA"},     {"Razão Social: ", "DSRAZAOSOCIZEL"}, {"Endereço: ", "DSENDEZELMORA"},
      {"Telefone: ", "DSTELEFONEZEL"}, {"Contato: ", "NMRESPONSIST"},        {"Nome Comercial: ", "DSNOMECOMERCIAL"},
      {"Versão: ", "DSVERSAOTAVOLO"}};
  std::string t = kal::Centraliza(titulo, g.colunas) + g.nl + kal::Replicate("-", g.colunas) + g.nl;
  for (const auto& [rotulo, nome] : linhas) t += rotulo + campo(nome) + g.nl;
  return t;
}

}  // namespace cli::reports
