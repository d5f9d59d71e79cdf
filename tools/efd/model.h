// What the EFD ICMS/IPI file of a period is made of, as plain values: the
// loader (loader.h) fills them from the store, the composer (composer.h)
// turns them into the file's lines. Amounts are kept in cents, quantities in
// thousandths and rates in hundredths of a percent, so the totals the file
// must tie (C190 and C490 against E110) add up exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kal/datetime.h"

namespace efd {

using Centavos = std::int64_t;    // 1234 is 12,34
using Milesimos = std::int64_t;   // 1500 is 1,500
using Centesimos = std::int64_t;  // a rate: 1700 is 17,00%

// The establishment: register 0000 and 0005.
struct Estabelecimento {
  std::string nome;  // nome empresarial
  std::string cnpj;  // letters and digits only; empty when cpf is given
  std::string cpf;
  std::string uf;
  std::string ie;      // digits only
  std::string codMun;  // IBGE, seven digits
  std::string im;
  std::string suframa;
  std::string fantasia;
  std::string cep;
  std::string endereco;
  std::string numero;
  std::string complemento;
  std::string bairro;
  std::string fone;
  std::string fax;
  std::string email;
};

// The accountant: register 0100.
struct Contabilista {
  std::string nome;
  std::string cpf;
  std::string crc;
  std::string cnpj;
  std::string cep;
  std::string endereco;
  std::string numero;
  std::string complemento;
  std::string bairro;
  std::string fone;
  std::string fax;
  std::string email;
  std::string codMun;
};

// A participant of a document (0150): written only when a document names it.
struct Participante {
  std::string codigo;
  std::string nome;
  std::string codPais = "01058";
  std::string cnpj;
  std::string cpf;
  std::string ie;
  std::string codMun;
  std::string suframa;
  std::string endereco;
  std::string numero;
  std::string complemento;
  std::string bairro;
};

// An item (0200); its unit goes to 0190.
struct Item {
  std::string codigo;
  std::string descricao;
  std::string codBarra;
  std::string unidade;
  std::string tipo = "00";  // 00 revenda ... 99 outras
  std::string ncm;          // eight digits, or empty
  std::string cest;         // seven digits, or empty
  std::optional<Centesimos> aliqIcms;
};

// One analytic row (C190, C490): situation, CFOP and rate with their values.
struct Analitico {
  std::string cst;   // three digits
  std::string cfop;  // four digits
  Centesimos aliq = 0;
  Centavos vlOpr = 0;
  Centavos vlBc = 0;
  Centavos vlIcms = 0;
};

// An item of a document: NF-e (55), NFC-e (65) or a coupon of the fiscal printer.
struct ItemDocumento {
  std::string codItem;
  Milesimos qtd = 0;
  Milesimos qtdCanc = 0;  // coupon items only
  std::string unidade;
  Centavos valor = 0;  // net value of the item
  Centavos desconto = 0;
  std::string cst;
  std::string cfop;
  Centesimos aliq = 0;
  Centavos vlBc = 0;
  Centavos vlIcms = 0;
};

// COD_SIT of a document.
enum class Situacao { Regular, Cancelado, Denegado, Inutilizado };

// An NF-e (model 55) or NFC-e (model 65): C100 with its C190.
struct Documento {
  std::string modelo = "65";
  bool saida = true;  // IND_OPER 1 (0: entrada)
  bool emissaoPropria = true;
  std::string codPart;  // empty for NFC-e
  Situacao situacao = Situacao::Regular;
  std::string serie;
  std::string numero;
  std::string chave;
  kal::TDateTime data;
  std::vector<ItemDocumento> itens;  // their values make the document's (VL_DOC = the net values)
};

// A coupon of the fiscal printer (profile A: C460 with its C470).
struct Cupom {
  bool cancelado = false;
  std::string coo;
  kal::TDateTime data;
  Centavos valor = 0;
  std::string cpfCnpj;
  std::string nome;
  std::vector<ItemDocumento> itens;
};

// A partial totalizer of the reduction (C420) and, for profile B, its
// items summed over the day (C425).
struct ItemResumo {
  std::string codItem;
  Milesimos qtd = 0;
  std::string unidade;
  Centavos valor = 0;
};

struct Totalizador {
  std::string codigo;  // "01T1700", "F1", "I1", "N1", "Can-T", "DT", "AT" ...
  Centavos valor = 0;
  std::string nrTot;  // position of a T/S totalizer ("01"), else empty
  std::string descricao;
  std::vector<ItemResumo> itens;
};

// A reduction Z (C405) with what hangs below it.
struct ReducaoZ {
  kal::TDateTime data;  // movement day
  std::string cro;
  std::string crz;
  std::string cooFin;
  Centavos gtFin = 0;
  Centavos vlBrt = 0;
  std::vector<Totalizador> totalizadores;
  std::vector<Cupom> cupons;
  std::vector<Analitico> analiticos;  // C490
};

// A fiscal printer (C400).
struct Ecf {
  std::string codMod = "2D";
  std::string modelo;
  std::string serie;
  std::string caixa;  // number of the printer in the shop
  std::vector<ReducaoZ> reducoes;
};

// The inventory (H005, H010).
struct ItemInventario {
  std::string codItem;
  std::string unidade;
  Milesimos qtd = 0;
  double vlUnit = 0;  // six decimals in the file
  Centavos vlItem = 0;
  std::string indProp = "0";
  std::string codPart;
};

struct Inventario {
  kal::TDateTime data;
  std::string motivo = "01";
  std::vector<ItemInventario> itens;
};

// The ICMS due (E116), when there is any to pay.
struct Obrigacao {
  std::string codOr = "000";
  std::string codRec;
  int diaVencimento = 10;  // of the month after the period
};

// The whole file.
struct Arquivo {
  kal::TDateTime dtIni;
  kal::TDateTime dtFin;
  std::string codFin = "0";   // 0 original, 1 substituto
  std::string perfil = "A";   // A, B or C
  std::string indAtiv = "1";  // 0 industrial, 1 outros
  bool digital = false;       // a branch in the Federal District
  std::string versao;         // empty: the version of the period (VersaoLeiaute)
  Estabelecimento estabelecimento;
  Contabilista contabilista;
  std::vector<Participante> participantes;
  std::vector<Item> itens;
  std::vector<Documento> documentos;
  std::vector<Ecf> ecfs;
  std::optional<Inventario> inventario;
  Obrigacao obrigacao;
};

}  // namespace efd
