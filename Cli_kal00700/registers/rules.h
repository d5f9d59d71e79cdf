// The rules every register line of the PAF files shares: how values become
// field text, the printer brand and model of a row, the question-mark fill
// of fields whose record was changed outside the program, the keys and the
// guard of the alteration checks behind that fill, and the totalizer code.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset.h"
#include "kal/datetime.h"

namespace cli::registers {

// The two layout versions of R01 to R07: 0206 in the PAF-ECF registers
// file, 0201 in the Movimento por ECF file.
enum class Leiaute { L0206, L0201 };

// ---- value conventions ------------------------------------------------------

// Amount digits: "#.00" with the station's separator, separator removed,
// zero-filled to width (12.5 gives 1250; a longer text stays whole).
std::string Valor(double value, int width);
// The same with three decimals ("#.000") for quantities.
std::string Quantidade(double value, int width);

// Counter text: "0" when the text is empty or "ERRO", then read as an
// integer and written back in decimal (leading zeros go), zero-filled to
// width. A text that is not an integer throws kal::EConvertError.
std::string Contador(std::string_view text, int width);
// The same for a column; the error names the dataset and column.
std::string Contador(const ds::Field& field, int width);

// "yyyymmdd" and "hhnnss" of a date-time.
std::string DataAAAAMMDD(kal::TDateTime d);
std::string HoraHHNNSS(kal::TDateTime d);

// User number of the printer: characters 3 and 4 of NRUSUARIOMFD, "01" when
// they are empty, zero-filled to 2.
std::string NumeroUsuario(std::string_view nrUsuarioMfd);

// ---- printer brand and model ------------------------------------------------

struct MarcaModelo {
  std::string marca;
  std::string modelo;
};

// DSMODMARCAECF holds "brand|model": the brand is the text before the first
// "|", the model at most 30 characters after it. Without "|" the brand is
// empty and the model the whole text, cut to 30.
MarcaModelo SeparaMarcaModelo(std::string_view dsModMarcaEcf);

// The model the printer type table gives for type 34 is spelled three ways:
// "MP 4200 TH FI II" in R02 and "MP-4200   TH FI II" in R06 of layout 0206,
// "MP-4200 TH FI II" everywhere else.
enum class GrafiaModelo { Padrao, R02_0206, R06_0206 };

// Brand and model by printer type (empty for a type outside the table).
std::string MarcaPorTipo(int idTipoImpFis);
std::string ModeloPorTipo(int idTipoImpFis, GrafiaModelo grafia = GrafiaModelo::Padrao);

// Brand and model of a row: those of DSMODMARCAECF, each one that is empty
// replaced from the printer type table by the station's IDTIPOIMPFIS.
MarcaModelo MarcaModeloDaLinha(std::string_view dsModMarcaEcf, int idTipoImpFis,
                               GrafiaModelo grafia = GrafiaModelo::Padrao);

// ---- question-mark fill -----------------------------------------------------

// With an alteration, a value of width characters or more becomes width
// times "?", a shorter one is followed by "?" up to width; without one the
// value is unchanged. Characters are counted, not bytes.
std::string PreencheInterrogacao(std::string_view value, int width, bool alterado);

// ---- totalizer code ---------------------------------------------------------

// An integer sequence text gives Ajusta(sequence, 2) + "T" + the rate's
// amount digits zero-filled to 4 (1 and 18 give 01T1800, "02" and 7.5 give
// 02T0750). "FF", "II" and "NN" give "F1", "I1" and "N1" followed by five
// blanks. Any other text is written as it stands, blank-filled to 7, so the
// line keeps its width and the value shows what the database held.
std::string CodigoTotalizador(std::string_view sequencia, double aliquota);

// ---- alteration check keys --------------------------------------------------

// The key of "any record of the table" (insertion or deletion of a row).
inline constexpr std::string_view kChaveTabela = "**********";

// Keys built from the row at the dataset's cursor, the columns concatenated
// without separators.
// CDFILIAL + CDCAIXA + NRECFREDZ + DTREDUCAOZ as "ddmmyyyy".
std::string ChaveReducao(const ds::Dataset& row);
// Reduction key + CDIMPOSTO + VRALIQIMPRZ as its shortest decimal text (7,5).
std::string ChaveImposto(const ds::Dataset& row);
// CDFILIAL + CDCAIXA + NRSEQVENDA.
std::string ChaveVenda(const ds::Dataset& row);
// Sale key + NRSEQUITVEND.
std::string ChaveItem(const ds::Dataset& row);
// Item key + CDPRODUTO.
std::string ChaveItemCancelado(const ds::Dataset& row);
// NRSERIEEFCDOCNF + NRSEQECFDOCNF.
std::string ChaveDocumento(const ds::Dataset& row);

// ---- alteration checks ------------------------------------------------------

// The counter the database triggers write for a changed record:
// "HTVL" + table in upper case + column in upper case + key (unchanged).
std::string TextoContadorAlteracao(std::string_view tabela, std::string_view campo, std::string_view chave);

// Whether a record (or, with kChaveTabela, any record of the table) was
// changed outside the program: getVerificaAlteracao(table, column, key).
// A failure to answer throws; the guard of the group decides what follows.
class AlteracaoCheck {
 public:
  virtual ~AlteracaoCheck() = default;
  virtual bool alterado(std::string_view tabela, std::string_view campo, std::string_view chave) = 0;
};

// One check of a group.
struct Verificacao {
  std::string tabela;
  std::string campo;
  std::string chave;
};

// Runs the checks of one register row, in order, under one guard, and
// answers whether any reported an alteration. Asking stops at the first
// alteration (the rest cannot change the line). An error ends the group:
// its text is shown once (Mensagem, kind 3, scheme "002"; an Abort, already
// shown by the service layer, is not shown again) and the checks not
// answered count as no alteration.
bool VerificaGrupo(AlteracaoCheck& check, const std::vector<Verificacao>& grupo);

// Counters held in memory: the test double, and the store of the prefetching
// check below. A counter can also be made to fail, for the guard's tests.
class AlteracaoEmMemoria : public AlteracaoCheck {
 public:
  // Registers the counter of (table, column, key) as the triggers would.
  void marca(std::string_view tabela, std::string_view campo, std::string_view chave);
  // Asking for this (table, column) throws std::runtime_error(message).
  void falhaEm(std::string_view tabela, std::string_view campo, std::string message);

  bool alterado(std::string_view tabela, std::string_view campo, std::string_view chave) override;

  // Every check asked, in order, as "TABLE.COLUMN key".
  const std::vector<std::string>& perguntas() const { return perguntas_; }

 private:
  std::set<std::pair<std::string, std::string>> contadores_;  // counter text, column
  std::map<std::string, std::string> falhas_;                 // "TABLE.COLUMN" -> message
  std::vector<std::string> perguntas_;
};

// Answers every check of a (table, column) from one fetch of all its
// counters, made the first time that pair is asked; same answers as one
// query per check while no counter is removed during the generation (the
// triggers only ever add them). A failed fetch throws and is tried again on
// the next ask.
class AlteracaoPrefetch : public AlteracaoCheck {
 public:
  // Lists CDCONTADOR of every counter whose text starts with `prefixo`
  // ("HTVL" + TABLE + COLUMN) and whose NRSEQUENCIAL equals `campo` (upper case).
  using Listador = std::function<std::vector<std::string>(std::string_view prefixo, std::string_view campo)>;
  explicit AlteracaoPrefetch(Listador listador) : listador_(std::move(listador)) {}

  bool alterado(std::string_view tabela, std::string_view campo, std::string_view chave) override;

  int buscas() const { return buscas_; }

 private:
  // The keys of the counters of one table and column, without their prefix.
  using Chaves = std::set<std::string, std::less<>>;
  const Chaves& chaves(std::string_view tabela, std::string_view campo);

  Listador listador_;
  std::map<std::pair<std::string, std::string>, Chaves> cache_;
  // The table and column texts asked before, each with its keys, so a row
  // asks again without building the counter's text.
  struct Pedido {
    std::string tabela, campo;
    const Chaves* chaves;
  };
  std::vector<Pedido> pedidos_;
  // Rows ask in the same order each time: the one after the last answer is
  // tried first.
  std::size_t proximo_ = 0;
  int buscas_ = 0;
};

}  // namespace cli::registers
