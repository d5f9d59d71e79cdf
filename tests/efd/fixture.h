// A small shop's month for the composer's tests: one NF-e sale to a
// company, an NFC-e issued and one cancelled, one fiscal printer with one
// reduction Z (a cancelled and a valid coupon), the inventory.
#pragma once

#include "tools/efd/model.h"

namespace efdtest {

// Returned by value, so each test can alter its own copy. Money is in cents, quantities in
// thousandths, rates in hundredths of a percent. The figures depend on one another, and the reader
// adds them up: a changed item needs its totalizer, analytic line and coupon total changed too.
inline efd::Arquivo Fixture() {
  using namespace efd;
  Arquivo a;
  a.dtIni = kal::EncodeDate(2026, 1, 1);
  a.dtFin = kal::EncodeDate(2026, 1, 31);
  a.perfil = "A";
  Estabelecimento& e = a.estabelecimento;
  e.nome = "RESTAURANTE EXEMPLO LTDA";
  e.cnpj = "11222333000181";
  e.uf = "SC";
  e.ie = "123456789";
  e.codMun = "4205407";
  e.fantasia = "EXEMPLO";
  e.cep = "88010000";
  e.endereco = "RUA DAS PALMEIRAS";
  e.numero = "120";
  e.bairro = "CENTRO";
  e.fone = "4833224455";
  Contabilista& c = a.contabilista;
  c.nome = "MARIA CONTADORA";
  c.cpf = "12345678909";
  c.crc = "SC012345O1";
  c.cep = "88010100";
  c.endereco = "RUA B";
  c.numero = "20";
  c.bairro = "CENTRO";
  c.fone = "4833335555";
  c.email = "maria@contabil.com.br";
  c.codMun = "4205407";
  // The braces fill the model's members by position, so a member added or moved there shifts the
  // values here.
  a.participantes.push_back({"000123", "EVENTOS ILHA LTDA", "01058", "99888777000166", "", "", "", "", "", "", "", ""});
  // No document names this participant, which lets a test see that it is left out of 0150.
  a.participantes.push_back({"000999", "NINGUEM", "01058", "", "12345678909", "", "", "", "", "", "", ""});
  a.itens.push_back({"1001", "REFRIGERANTE LATA | 350ML", "7890000000001", "UN", "00", "22021000", "0300700", 1700});
  a.itens.push_back({"2001", "PRATO DO DIA", "", "KG", "00", "", "", std::nullopt});
  // Neither sold nor counted in the inventory, and the only item in CX, so both the item and its
  // unit must be absent from the file.
  a.itens.push_back({"3001", "NUNCA VENDIDO", "", "CX", "00", "", "", std::nullopt});

  Documento nfe;
  nfe.modelo = "55";
  nfe.codPart = "000123";
  nfe.serie = "1";
  nfe.numero = "101";
  // The key repeats the month 2601, the issuer's CNPJ, model 55, series 001 and number 000000101,
  // and the reader compares these parts with the fields around it.
  nfe.chave = "42260111222333000181550010000001011000000010";
  nfe.data = kal::EncodeDate(2026, 1, 3);
  nfe.itens.push_back({"1001", 10000, 0, "UN", 5000, 0, "000", "5102", 1700, 5000, 850});
  // The value of 75,00 is already net of the 5,00 discount, so the note shows goods of 130,00 and
  // a total of 125,00. The tax is 17 percent of 75,00, or 12,75, and with the other item's 8,50
  // makes 21,25.
  nfe.itens.push_back({"2001", 2500, 0, "KG", 7500, 500, "000", "5102", 1700, 7500, 1275});
  a.documentos.push_back(nfe);
  Documento nfce;
  nfce.modelo = "65";
  nfce.serie = "1";
  nfce.numero = "4501";
  nfce.chave = "42260111222333000181650010000045011000000011";
  nfce.data = kal::EncodeDate(2026, 1, 5);
  nfce.itens.push_back({"1001", 1000, 0, "UN", 600, 0, "060", "5405", 0, 0, 0});
  a.documentos.push_back(nfce);
  // Copies the items and the date as well, so the cancelled document has values that the composer
  // must leave out.
  Documento cancelada = nfce;
  cancelada.numero = "4502";
  cancelada.chave = "42260111222333000181650010000045021000000012";
  cancelada.situacao = Situacao::Cancelado;
  a.documentos.push_back(cancelada);

  Ecf ecf;
  ecf.modelo = "MODELO ECF X";
  ecf.serie = "BE0123456789012345678";
  ecf.caixa = "1";
  ReducaoZ z;
  z.data = kal::EncodeDate(2026, 1, 5);
  z.cro = "1";
  z.crz = "120";
  z.cooFin = "4567";
  z.gtFin = 15000000;
  // The gross sale equals the three totalizers: 450,00 + 50,00 + 10,00, the last being the
  // cancelled coupon.
  z.vlBrt = 51000;
  z.totalizadores.push_back({"01T1700", 45000, "01", "", {{"1001", 50000, "UN", 30000}, {"2001", 5000, "KG", 15000}}});
  z.totalizadores.push_back({"F1", 5000, "", "", {{"1001", 5000, "UN", 5000}}});
  z.totalizadores.push_back({"Can-T", 1000, "", "", {}});
  Cupom cancelado;
  cancelado.cancelado = true;
  cancelado.coo = "4565";
  cancelado.data = z.data;
  cancelado.valor = 1000;
  Cupom cupom;
  cupom.coo = "4566";
  cupom.data = z.data;
  cupom.valor = 50000;
  cupom.cpfCnpj = "12345678909";
  cupom.nome = "JOSE DA SILVA";
  // The three items add up to the coupon's 500,00. Their tax members stay zero, as the tax of the
  // printer's sales is given in the analytic lines below.
  cupom.itens.push_back({"1001", 50000, 0, "UN", 30000, 0, "000", "5102", 1700, 0, 0});
  cupom.itens.push_back({"2001", 5000, 0, "KG", 15000, 0, "000", "5102", 1700, 0, 0});
  cupom.itens.push_back({"1001", 5000, 1000, "UN", 5000, 0, "060", "5405", 0, 0, 0});
  z.cupons = {cancelado, cupom};
  // 17 percent of 450,00 is 76,50.
  z.analiticos.push_back({"000", "5102", 1700, 45000, 45000, 7650});
  z.analiticos.push_back({"060", "5405", 0, 5000, 0, 0});
  // push_back stores a copy, so z must be complete before this line, and the printer before it is
  // added to the file.
  ecf.reducoes.push_back(z);
  a.ecfs.push_back(ecf);

  Inventario inv;
  inv.data = kal::EncodeDate(2026, 1, 31);
  // The unit price is in whole currency, unlike the cents beside it: 100,000 units at 3,50 make
  // 350,00.
  inv.itens.push_back({"1001", "UN", 100000, 3.5, 35000, "0", ""});
  a.inventario = inv;
  a.obrigacao.codRec = "100013";
  return a;
}

}  // namespace efdtest
