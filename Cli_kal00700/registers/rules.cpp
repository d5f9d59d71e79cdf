/*
 * Holds the conversions and checks that the register builders share. Values become digit or
 * blank-filled text, and a row's brand and model fall back to the printer type table. For
 * alterations, a builder makes a key from the row, passes it in a group to VerificaGrupo, and uses
 * the answer to decide the question-mark fill. The check behind the group can be the in-memory
 * store or the prefetching one, which keeps the fetched keys and remembers the order of the
 * questions.
 */
#include "Cli_kal00700/registers/rules.h"

#include <stdexcept>

#include "Cli_kal00700/format/format.h"
#include "Cli_kal00700/format/printer_types.h"
#include "kal/messages.h"
#include "kal/rtl.h"
#include "kal/text.h"

namespace cli::registers {

std::string Valor(double value, int width) { return cli::ValorDigitos(value, width); }

std::string Quantidade(double value, int width) { return cli::QuantidadeDigitos(value, width); }

std::string Contador(std::string_view text, int width) {
  std::string_view t = text;
  // The integer round trip normalises the text: "0007" at width 3 is read as 7 and written as 007.
  if (t.empty() || t == "ERRO") t = "0";
  return kal::Ajusta(std::to_string(kal::StrToInt(t)), width);
}

std::string Contador(const ds::Field& field, int width) {
  try {
    return Contador(field.AsString(), width);
  } catch (const kal::EConvertError& e) {
    // Rethrown with the same type, so callers catch one kind of error while the text tells which
    // column held the bad value.
    throw kal::EConvertError(field.FieldName() + ": " + e.what());
  }
}

std::string DataAAAAMMDD(kal::TDateTime d) { return kal::FormatDateTime("yyyymmdd", d); }

std::string HoraHHNNSS(kal::TDateTime d) { return kal::FormatDateTime("hhnnss", d); }

std::string NumeroUsuario(std::string_view nrUsuarioMfd) {
  // The offset counts from zero: "XY07" gives 07, "XY5" gives 05 and "XY" gives 01.
  std::string n = kal::Utf8Substr(nrUsuarioMfd, 2, 2);
  if (n.empty()) n = "01";
  return kal::Ajusta(n, 2);
}

MarcaModelo SeparaMarcaModelo(std::string_view dsModMarcaEcf) {
  MarcaModelo r;
  // Only the first bar divides: "A|B|C" gives brand "A" and model "B|C".
  const auto bar = dsModMarcaEcf.find('|');
  if (bar == std::string_view::npos) {
    r.modelo = kal::Utf8Substr(dsModMarcaEcf, 0, 30);
  } else {
    r.marca = std::string(dsModMarcaEcf.substr(0, bar));
    r.modelo = kal::Utf8Substr(dsModMarcaEcf.substr(bar + 1), 0, 30);
  }
  return r;
}

std::string MarcaPorTipo(int idTipoImpFis) { return cli::MarcaImpressora(idTipoImpFis); }

std::string ModeloPorTipo(int idTipoImpFis, GrafiaModelo grafia) {
  // Only the two special spellings return here; the default one leaves the switch and takes the
  // table's text.
  if (idTipoImpFis == 34) {
    switch (grafia) {
      case GrafiaModelo::R02_0206: return "MP 4200 TH FI II";
      case GrafiaModelo::R06_0206: return "MP-4200   TH FI II";
      case GrafiaModelo::Padrao: break;
    }
  }
  std::string model;
  cli::RetornaModeloImpressora(idTipoImpFis, model);
  return model;
}

MarcaModelo MarcaModeloDaLinha(std::string_view dsModMarcaEcf, int idTipoImpFis, GrafiaModelo grafia) {
  MarcaModelo r = SeparaMarcaModelo(dsModMarcaEcf);
  // Brand and model are replaced independently, so "|ABC" keeps its model and takes just the brand
  // from the table.
  if (r.marca.empty()) r.marca = MarcaPorTipo(idTipoImpFis);
  if (r.modelo.empty()) r.modelo = ModeloPorTipo(idTipoImpFis, grafia);
  return r;
}

std::string PreencheInterrogacao(std::string_view value, int width, bool alterado) {
  if (!alterado) return std::string(value);
  const auto len = static_cast<int>(kal::Utf8Length(value));
  if (len >= width) return kal::Replicate("?", width);
  return std::string(value) + kal::Replicate("?", width - len);
}

std::string CodigoTotalizador(std::string_view sequencia, double aliquota) {
  // The integer form takes 2 + 1 + 4 characters, the same 7 as the fixed codes below, as long as
  // the rate is under 100.
  if (kal::TryStrToInt(sequencia)) return kal::Ajusta(sequencia, 2) + "T" + cli::ValorDigitos(aliquota, 4);
  if (sequencia == "FF") return "F1     ";
  if (sequencia == "II") return "I1     ";
  if (sequencia == "NN") return "N1     ";
  return kal::TamFixo(sequencia, 7);
}

namespace {
std::string Texto(const ds::Dataset& row, std::string_view column) { return row.FieldByName(column).AsString(); }
}  // namespace

// The date is day first here, unlike the year-first field text, because the key must match the
// counter's text character by character.
std::string ChaveReducao(const ds::Dataset& row) {
  return Texto(row, "CDFILIAL") + Texto(row, "CDCAIXA") + Texto(row, "NRECFREDZ") +
         kal::FormatDateTime("ddmmyyyy", row.FieldByName("DTREDUCAOZ").AsDateTime());
}

std::string ChaveImposto(const ds::Dataset& row) {
  return ChaveReducao(row) + Texto(row, "CDIMPOSTO") + kal::FloatToStr(row.FieldByName("VRALIQIMPRZ").AsFloat());
}

// Columns are joined as stored, so their leading zeros matter: "0001", "002" and "0000000015" give
// 00010020000000015.
std::string ChaveVenda(const ds::Dataset& row) {
  return Texto(row, "CDFILIAL") + Texto(row, "CDCAIXA") + Texto(row, "NRSEQVENDA");
}

std::string ChaveItem(const ds::Dataset& row) { return ChaveVenda(row) + Texto(row, "NRSEQUITVEND"); }

std::string ChaveItemCancelado(const ds::Dataset& row) { return ChaveItem(row) + Texto(row, "CDPRODUTO"); }

std::string ChaveDocumento(const ds::Dataset& row) {
  return Texto(row, "NRSERIEEFCDOCNF") + Texto(row, "NRSEQECFDOCNF");
}

std::string TextoContadorAlteracao(std::string_view tabela, std::string_view campo, std::string_view chave) {
  return "HTVL" + kal::UpperCase(tabela) + kal::UpperCase(campo) + std::string(chave);
}

// The try surrounds the whole loop: if the first check fails, the second is never asked, even if
// it would have reported an alteration.
bool VerificaGrupo(AlteracaoCheck& check, const std::vector<Verificacao>& grupo) {
  try {
    for (const auto& v : grupo)
      if (check.alterado(v.tabela, v.campo, v.chave)) return true;
  } catch (const kal::Abort&) {
    // the service layer has shown the failure already
  } catch (const std::exception& e) {
    kal::Mensagem(e.what(), "", "N", "N", kal::TTipoMsg::Erro, "", "002");
  }
  return false;
}

void AlteracaoEmMemoria::marca(std::string_view tabela, std::string_view campo, std::string_view chave) {
  // The column is stored beside the text because the text has no separators: table "AB" with
  // column "C" and table "A" with column "BC" produce the same prefix.
  contadores_.emplace(TextoContadorAlteracao(tabela, campo, chave), kal::UpperCase(campo));
}

void AlteracaoEmMemoria::falhaEm(std::string_view tabela, std::string_view campo, std::string message) {
  falhas_[kal::UpperCase(tabela) + "." + kal::UpperCase(campo)] = std::move(message);
}

bool AlteracaoEmMemoria::alterado(std::string_view tabela, std::string_view campo, std::string_view chave) {
  const std::string name = kal::UpperCase(tabela) + "." + kal::UpperCase(campo);
  // Recorded before the failure test, so a question that throws is also listed.
  perguntas_.push_back(name + " " + std::string(chave));
  if (auto f = falhas_.find(name); f != falhas_.end()) throw std::runtime_error(f->second);
  return contadores_.count({TextoContadorAlteracao(tabela, campo, chave), kal::UpperCase(campo)}) > 0;
}

const AlteracaoPrefetch::Chaves& AlteracaoPrefetch::chaves(std::string_view tabela, std::string_view campo) {
  // Fast path: when rows repeat the same questions, the expected entry matches at once. The index
  // wraps to 0 after the last entry, ready for the next row.
  if (proximo_ < pedidos_.size()) {
    const Pedido& p = pedidos_[proximo_];
    if (p.tabela == tabela && p.campo == campo) {
      proximo_ = proximo_ + 1 < pedidos_.size() ? proximo_ + 1 : 0;
      return *p.chaves;
    }
  }
  // A question out of the expected order is searched for, and the expectation then resumes from
  // the entry after it.
  for (std::size_t i = 0; i < pedidos_.size(); ++i)
    if (pedidos_[i].tabela == tabela && pedidos_[i].campo == campo) {
      proximo_ = i + 1 < pedidos_.size() ? i + 1 : 0;
      return *pedidos_[i].chaves;
    }
  // The cache is keyed in upper case while the remembered questions keep the caller's spelling, so
  // two spellings of one column share a single fetch.
  const std::string column = kal::UpperCase(campo);
  const std::string prefix = TextoContadorAlteracao(tabela, campo, "");
  auto key = std::make_pair(prefix, column);
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    // Counted before the listing runs, so a fetch that throws is included.
    ++buscas_;
    // Filled locally and cached only once complete, so a failed listing leaves no partial set
    // behind.
    Chaves keys;
    // A counter's text is the prefix and the record's key.
    for (const auto& text : listador_(prefix, column))
      if (text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0)
        keys.insert(text.substr(prefix.size()));
    it = cache_.emplace(std::move(key), std::move(keys)).first;
  }
  // Keeping a pointer into the map is valid because std::map doesn't move its elements on
  // insertion and nothing here erases them.
  pedidos_.push_back({std::string(tabela), std::string(campo), &it->second});
  proximo_ = 0;
  return it->second;
}

bool AlteracaoPrefetch::alterado(std::string_view tabela, std::string_view campo, std::string_view chave) {
  const Chaves& keys = chaves(tabela, campo);
  // The set's transparent comparison searches with the string_view directly, without building a
  // string for each question.
  return !keys.empty() && keys.find(chave) != keys.end();
}

}  // namespace cli::registers
