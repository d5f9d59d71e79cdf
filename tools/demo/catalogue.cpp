/*
 * Builds the demo restaurant's fixed data once and serves it as one read-only object. The first
 * call of DemoFacts runs build, which fills registers, products, recipes, payment types and buyers
 * from tables in the code. Check digits of documents and barcodes are computed from the leading
 * digits rather than typed in. The product list grows in a fixed order: groups, then what is sold,
 * then an inactive product and the ingredients; the flags set in between touch only the products
 * added so far.
 */
#include "tools/demo/catalogue.h"

namespace demo {

namespace {

// Check digit modulo 11. The weight falls by one per digit down to 2 and then starts again at
// maxWeight. A remainder of 0 or 1 gives 0, since 11 - r would have two digits. For 123456780001
// with weights from 5 and a restart at 9 the sum is 222, the remainder 2 and the digit 9.
int mod11(const std::string& digits, int firstWeight, int maxWeight) {
  int sum = 0, w = firstWeight;
  for (char c : digits) {
    sum += (c - '0') * w;
    w = w == 2 ? maxWeight : w - 1;
  }
  const int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

// A group of the product tree, whose tree code is also its product code. Price and kinds keep
// their defaults of 0, so a group is not sold.
Product node(const std::string& tree, int level, const std::string& name) {
  Product p;
  p.code = tree;
  p.tree = tree;
  p.level = level;
  p.name = name;
  p.unit = "UN";
  p.stock = false;
  return p;
}

// One row of the sales table in build. The rows are filled by position, so a field added or moved
// here means the same change in every row.
struct Sellable {
  const char* code;
  const char* tree;
  const char* name;
  const char* fiscalName;
  const char* unit;
  const char* barcode12;  // EAN-13 without its check digit ("" none)
  const char* cest;
  const char* ncm;
  char tax;
  int rate;
  std::int64_t price;
  char origin;
  unsigned kinds;
  int weight;
  const char* family;
};

// Weights 1 and 3 alternate from the left, and the digit brings the sum up to a multiple of ten.
// 789100000101 sums to 16 + 33 = 49, so the digit is 1. The outer % 10 turns the 10 of an exact
// multiple into 0. An empty input stays empty, for products without a barcode.
std::string ean13(const std::string& twelve) {
  if (twelve.empty()) return {};
  int sum = 0;
  for (std::size_t i = 0; i < twelve.size(); ++i) sum += (twelve[i] - '0') * (i % 2 ? 3 : 1);
  return twelve + static_cast<char>('0' + (10 - sum % 10) % 10);
}

Facts build() {
  Facts f;
  f.cnpj = CnpjWithDigits("123456780001");

  // Register 001: the hall's fiscal printer (tables, accounts, counter,
  // phone deliveries); 003: the bar's printer; 002: the NFC-e counter that
  // also takes delivery orders.
  f.registers = {
      {"001", false, "BE091410100011223344", "001", 34, "BEMATECH|MP-4200 TH FI II", "01", 50,
       kTable | kAccount | kCounter | kDelivery},
      {"002", true, "", "", 0, "", "02", 38, kCounter | kDelivery},
      {"003", false, "EP081310000000123456", "002", 31, "EPSON|TM-T81F", "01", 12, kBar | kAccount},
  };

  const unsigned T = kTable, A = kAccount, B = kBar, C = kCounter, D = kDelivery;
  const std::vector<Sellable> sellable = {
      // clang-format off
      {"1001", "0101001", "Feijoada completa", "FEIJOADA COMPLETA", "UN", "", "", "2106.90.90", 'T', 1700, 5490, 'P', T | A | D, 8, "001"},
      {"1002", "0101002", "Prato executivo de frango", "", "UN", "", "", "2106.90.90", 'T', 1700, 3290, 'P', T | A | C | D, 10, "001"},
      {"1003", "0101003", "Filé à parmegiana", "FILE A PARMEGIANA", "UN", "", "", "2106.90.90", 'T', 1700, 6890, 'P', T | A | D, 6, "001"},
      {"1004", "0101004", "Moqueca de peixe", "", "UN", "", "", "2106.90.90", 'T', 1700, 7990, 'P', T | A, 3, "001"},
      {"1005", "0101005", "Risoto de camarão", "", "UN", "", "", "2106.90.90", 'T', 1700, 7490, 'P', T | A, 3, "001"},
      {"1006", "0101006", "Picanha grelhada", "", "UN", "", "", "2106.90.90", 'T', 1700, 8990, 'P', T | A | D, 4, "001"},
      {"1007", "0101007", "Lasanha à bolonhesa", "", "UN", "", "", "1902.20.00", 'T', 1700, 4590, 'P', T | A | C | D, 5, "001"},
      {"1101", "0102001", "Batata frita", "", "PORCAO", "", "", "2004.10.00", 'T', 1700, 2890, 'P', T | A | B | D, 8, "002"},
      {"1102", "0102002", "Isca de peixe", "", "PORCAO", "", "", "1604.20.90", 'T', 1700, 4290, 'P', T | A | B, 4, "002"},
      {"1103", "0102003", "Calabresa acebolada", "", "PORCAO", "", "", "1601.00.00", 'T', 1700, 3590, 'P', T | A | B, 4, "002"},
      {"1104", "0102004", "Pastel de queijo (6 un)", "PASTEL QUEIJO 6UN", "PORCAO", "", "", "1902.20.00", 'T', 1700, 2490, 'P', T | A | B | C, 5, "002"},
      {"1201", "0103001", "Pudim de leite", "", "UN", "", "", "1901.90.90", 'T', 1700, 1490, 'P', T | A | C, 4, "003"},
      {"1202", "0103002", "Sorvete 2 bolas", "", "UN", "", "23.001.00", "2105.00.10", 'F', 0, 1290, 'T', T | A | C, 4, "003"},
      {"1203", "0103003", "Salada de frutas", "", "UN", "", "", "0811.90.00", 'I', 0, 1190, 'P', T | A | C, 3, "003"},
      {"1301", "0104001", "Buffet por quilo", "BUFFET KG", "KG", "", "", "2106.90.90", 'T', 1200, 6990, 'P', C, 30, "004"},
      {"1302", "0104002", "Sanduíche natural", "", "UN", "", "", "1905.90.90", 'T', 1700, 1890, 'P', C | D, 6, "004"},
      {"1303", "0104003", "Coxinha", "", "UN", "", "", "1905.90.90", 'T', 1700, 790, 'P', C | B, 8, "004"},
      {"2001", "0201001", "Refrigerante lata 350ml", "REFRIG LATA 350ML", "UN", "789100000101", "03.007.00", "2202.10.00", 'F', 0, 690, 'T', T | A | B | C | D, 14, "010"},
      {"2002", "0201002", "Refrigerante 2 litros", "", "UN", "789100000102", "03.007.00", "2202.10.00", 'F', 0, 1490, 'T', C | D, 5, "010"},
      {"2003", "0201003", "Água mineral 500ml", "AGUA MINERAL 500ML", "UN", "789100000103", "03.004.00", "2201.10.00", 'F', 0, 450, 'T', T | A | B | C | D, 10, "010"},
      {"2004", "0201004", "Água com gás 500ml", "", "UN", "789100000104", "03.004.00", "2201.10.00", 'F', 0, 490, 'T', T | A | B | C, 4, "010"},
      {"2101", "0202001", "Cerveja long neck 355ml", "CERVEJA LONG NECK", "UN", "789100000201", "03.021.00", "2203.00.00", 'F', 0, 1190, 'T', T | A | B | D, 14, "011"},
      {"2102", "0202002", "Cerveja 600ml", "", "UN", "789100000202", "03.021.00", "2203.00.00", 'F', 0, 1690, 'T', T | A | B, 8, "011"},
      {"2103", "0202003", "Chope 300ml", "", "UN", "", "03.021.00", "2203.00.00", 'F', 0, 1090, 'T', T | A | B, 12, "011"},
      {"2201", "0203001", "Suco de laranja natural", "", "UN", "", "", "2009.12.00", 'T', 1700, 990, 'P', T | A | C | D, 8, "012"},
      {"2203", "0203003", "Água de coco", "", "UN", "789100000303", "", "2009.89.90", 'I', 0, 890, 'T', T | A | B | C, 3, "012"},
      {"2301", "0204001", "Caipirinha de limão", "", "UN", "", "", "2208.90.00", 'T', 2500, 2290, 'P', T | A | B, 8, "013"},
      {"2302", "0204002", "Dose de cachaça", "", "UN", "", "02.002.00", "2208.40.00", 'T', 2500, 990, 'T', A | B, 5, "013"},
      {"2303", "0204003", "Dose de uísque", "", "UN", "", "28.038.00", "2208.30.20", 'T', 2500, 2890, 'T', A | B, 3, "013"},
      // clang-format on
      {"2401", "0205001", "Café expresso", "", "UN", "", "", "2101.11.10", 'T', 700, 690, 'P', T | A | B | C, 8, "014"},
      {"4001", "0401001", "Couvert artístico", "", "UN", "", "", "", 'N', 0, 1500, 'T', T, 2, "020"},
      {"4002", "0401002", "Taxa de entrega", "", "UN", "", "", "", 'N', 0, 700, 'T', 0, 0, "020"},
      {"4003", "0401003", "Embalagem para viagem", "", "UN", "", "", "4819.20.00", 0, 0, 200, 'T', C | D, 3, "020"},
  };

  // clang-format off
  f.products = {node("01", 1, "ALIMENTOS"),     node("0101", 2, "PRATOS"),
                node("0102", 2, "PORÇÕES"),     node("0103", 2, "SOBREMESAS"),
                node("0104", 2, "BUFFET E LANCHES"), node("02", 1, "BEBIDAS"),
                node("0201", 2, "REFRIGERANTES E ÁGUAS"), node("0202", 2, "CERVEJAS"),
                node("0203", 2, "SUCOS"),       node("0204", 2, "DOSES E DRINKS"),
                node("0205", 2, "CAFÉS"),       node("03", 1, "INSUMOS"),
                node("0301", 2, "INSUMOS DE COZINHA"), node("0302", 2, "INSUMOS DE BAR"),
                node("04", 1, "SERVIÇOS"),      node("0401", 2, "SERVIÇOS")};
  // clang-format on
  for (const Sellable& s : sellable) {
    Product p;
    p.code = s.code;
    // The tree code begins with that of its group: 0101001 lies under 0101, which lies under 01. A
    // product in a new group needs a node in the list above.
    p.tree = s.tree;
    p.name = s.name;
    p.fiscalName = s.fiscalName;
    p.unit = s.unit;
    p.barcode = ean13(s.barcode12);
    p.cest = s.cest;
    p.ncm = s.ncm;
    p.tax = s.tax;
    p.rate = s.rate;
    p.price = s.price;
    p.origin = s.origin;
    p.kinds = s.kinds;
    p.weight = s.weight;
    p.family = s.family;
    // Derived from the unit, so among the sold products only the buffet by the kilo is weighed.
    // Ingredients in KG are built separately and keep false.
    p.weighed = p.unit == "KG";
    f.products.push_back(p);
  }
  // Delivery channels know some products by their own codes.
  for (Product& p : f.products)
    if (p.kinds & kDelivery) p.external = "EXT-" + p.code;
  // Services are sold without a stock position.
  for (Product& p : f.products)
    if (p.code == "4001" || p.code == "4002") p.stock = false;
  // A juice taken off the menu: still registered, inactive, never sold.
  {
    Product p;
    p.code = "2202";
    p.tree = "0203002";
    p.name = "Suco de caju (fora de linha)";
    p.unit = "UN";
    p.ncm = "2009.89.90";
    p.tax = 'T';
    p.rate = 1700;
    p.price = 890;
    p.origin = 'P';
    p.active = 'N';
    p.family = "012";
    f.products.push_back(p);
  }
  // Ingredients: stock items of the recipes, never sold.
  const std::vector<std::vector<std::string>> ingredients = {
      {"3001", "0301001", "Feijão preto", "KG", "0713.33.19"},
      {"3002", "0301002", "Carne seca", "KG", "0210.20.00"},
      {"3003", "0301003", "Arroz branco", "KG", "1006.30.21"},
      {"3004", "0301004", "Peito de frango", "KG", "0207.14.00"},
      {"3005", "0301005", "Molho de tomate", "KG", "2103.20.10"},
      {"3010", "0301006", "Queijo muçarela", "KG", "0406.10.10"},
      {"3009", "0301007", "Laranja pera", "KG", "0805.10.00"},
      {"3006", "0302001", "Cachaça", "LT", "2208.40.00"},
      {"3007", "0302002", "Limão tahiti", "KG", "0805.50.00"},
      {"3008", "0302003", "Açúcar refinado", "KG", "1701.99.00"},
  };
  // Columns are code, tree, name, unit and ncm. Each row needs all five, as the indexes are not
  // checked. Price and kinds stay 0, which marks an ingredient as not sold.
  for (const auto& i : ingredients) {
    Product p;
    p.code = i[0];
    p.tree = i[1];
    p.name = i[2];
    p.unit = i[3];
    p.ncm = i[4];
    p.tax = 'T';
    p.rate = 1700;
    p.active = 0;  // the purchasing module leaves the flag empty: counts as active
    p.family = "030";
    f.products.push_back(p);
  }

  // Quantities are thousandths of the component's own unit: 150 of 3001 is 0.150 KG of beans per
  // feijoada, and in the branch list below 50 of 3006 is 0.050 LT.
  f.standardRecipes = {
      {"1001", "3001", 150}, {"1001", "3002", 120}, {"1001", "3003", 100}, {"1002", "3004", 180},
      {"1002", "3003", 120}, {"1003", "3010", 80},  {"1003", "3005", 60},  {"2201", "3009", 400},
  };
  // The Centro kitchen makes its feijoada its own way; the caipirinha has
  // only the branch's recipe.
  f.branchRecipes = {
      {"1001", "3001", 180}, {"1001", "3002", 150}, {"1001", "3003", 120},
      {"2301", "3006", 50},  {"2301", "3007", 80},  {"2301", "3008", 20},
  };

  f.payments = {
      {"001", "DINHEIRO", "0", ""},
      {"002", "CARTAO CREDITO", "1", CnpjWithDigits("011111110001")},
      {"003", "CARTAO DEBITO", "2", CnpjWithDigits("011111110001")},
      {"004", "CREDITO OUTRAS BANDEIRAS", "1", ""},
      {"005", "VALE REFEICAO", "3", CnpjWithDigits("022222220001")},
      {"006", "PIX", "4", ""},
  };

  const char* names[] = {"Ana Souza",     "Bruno Lima",     "Carla Mendes",    "Diego Rocha",   "Elisa Martins",
                         "Fábio Costa",   "Gabriela Alves", "Heitor Nunes",    "Isabela Ramos", "João Pereira",
                         "Karina Dias",   "Lucas Barros",   "Marina Teixeira", "Nelson Prado",  "Olívia Castro",
                         "Paulo Freitas", "Queila Moraes",  "Rafael Pinto",    "Sofia Cardoso", "Tiago Moreira",
                         "Úrsula Farias", "Vítor Ribeiro",  "Wagner Lopes",    "Yasmin Duarte"};
  int i = 0;
  for (const char* n : names) {
    // * and % bind alike from the left, so the product is reduced first and 100000000 added last.
    // That keeps the result at nine digits, at most 999999998; the first buyer gets 100037813.
    std::string nine = std::to_string(100000000 + 37813 * (++i) % 899999999);
    f.buyers.push_back({CpfWithDigits(nine.substr(0, 9)), n});
  }
  const char* firms[] = {"Eventos Ilha Ltda", "Construtora Beira Mar S.A.", "Agência Sul Turismo Ltda",
                         "Clínica Vida Ltda", "Escritório Ponte Alta ME",   "Marítima Serviços Ltda"};
  // Restarted, so the bases run from 30004711 and have eight digits; with 0001 behind them they
  // make the twelve that CnpjWithDigits expects.
  i = 0;
  for (const char* n : firms) {
    std::string base = std::to_string(30000000 + 4711 * (++i));
    f.buyers.push_back({CnpjWithDigits(base + "0001"), n});
  }

  // The two lists go together by index, so an operator has to be added or removed in both.
  f.operators = {"001", "002", "003", "004"};
  f.operatorNames = {"MARIA SILVA", "JOSE SANTOS", "PEDRO OLIVEIRA", "LUCIA FERREIRA"};
  return f;
}

}  // namespace

// The first digit is appended before the second is computed, because the second covers it:
// 123456780001 gives 9, then 1234567800019 sums to 237, remainder 6, digit 5. The input must be
// the bare twelve characters; its length is not checked.
std::string CnpjWithDigits(const std::string& twelve) {
  std::string s = twelve;
  s += static_cast<char>('0' + mod11(s, 5, 9));
  s += static_cast<char>('0' + mod11(s, 6, 9));
  return s;
}

// The weights start at 10 and then at 11 and fall to 2 on the last digit, so they never restart.
// 111111111 sums to 54, remainder 10, digit 1; with that digit the sum is 65, remainder 10, digit
// 1 again.
std::string CpfWithDigits(const std::string& nine) {
  std::string s = nine;
  s += static_cast<char>('0' + mod11(s, 10, 10));
  s += static_cast<char>('0' + mod11(s, 11, 11));
  return s;
}

// Text of any length but 14 comes back unchanged. 12345678000195 becomes 12.345.678/0001-95.
std::string FormatCnpj(const std::string& c) {
  if (c.size() != 14) return c;
  return c.substr(0, 2) + "." + c.substr(2, 3) + "." + c.substr(5, 3) + "/" + c.substr(8, 4) + "-" + c.substr(12, 2);
}

// Returns a pointer into the products vector, valid as long as the vector is not changed, or
// nullptr for an unknown code. Groups are in the same list, so 0101 finds one.
const Product* Facts::product(const std::string& code) const {
  for (const Product& p : products)
    if (p.code == code) return &p;
  return nullptr;
}

const Register* Facts::reg(const std::string& caixa) const {
  for (const Register& r : registers)
    if (r.caixa == caixa) return &r;
  return nullptr;
}

// The static is built on the first call, once even with several threads, and lives until the
// program ends, so callers may keep pointers into it.
const Facts& DemoFacts() {
  static const Facts f = build();
  return f;
}

}  // namespace demo
