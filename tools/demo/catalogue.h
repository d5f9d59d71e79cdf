// The demo restaurant's fixed data: company, branches, registers, products,
// payment types. The month's movement is drawn around it (generator.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// Sale kinds: where a product is offered.
enum SaleKind : unsigned { kTable = 1, kAccount = 2, kBar = 4, kCounter = 8, kDelivery = 16 };

struct Product {
  std::string code;        // CDPRODUTO
  std::string tree;        // CDARVPROD
  int level = 3;           // CDNVPRODUTO: 1 and 2 are nodes of the tree, 3 products
  std::string name;        // NMPRODUTO
  std::string fiscalName;  // NMPRODIMPFIS (empty: none)
  std::string unit;        // SGUNIDADE
  std::string barcode;     // CDBARPRODUTO (empty: none)
  std::string cest;        // CDCEST with its dots (empty: none)
  std::string ncm;         // CDCLASFISC with its dots (empty: none)
  char tax = 0;            // IDTPIMPOSFIS T F I N; 0: no tax row for the product
  int rate = 0;            // rate in hundredths of a percent (1700 = 17%)
  std::int64_t price = 0;  // base price in cents (0: not sold)
  char origin = 'T';       // IDORIGPRODPR: P own production, T bought for resale
  bool weighed = false;    // IDPESAPROD "S"
  char active = 'S';       // IDPRODATIVPR: 'S', 'N' or 0 (null)
  unsigned kinds = 0;      // SaleKind mask; 0: not sold
  int weight = 0;          // popularity among the products of a kind
  bool stock = true;       // has stock rows (POSESTATU)
  std::string family;      // CDFAMILISALD
  std::string external;    // CDPRODUTOEXT (empty: none)
};

struct RecipeLine {
  std::string product, component;
  std::int64_t milli;  // quantity of the component per unit, thousandths
};

struct PaymentType {
  std::string code;   // CDTIPORECE
  std::string name;   // NMTIPORECE
  std::string kind;   // IDTIPORECE: 0 cash, 1 credit card, 2 debit card, 3 meal voucher, 4 instant transfer
  std::string admin;  // CDADMINCART: card administrator CNPJ (empty: none)
};

struct Register {
  std::string caixa;   // CDCAIXA
  bool nfce = false;   // issues NFC-e (no fiscal printer)
  std::string serial;  // fiscal printer serial (ECF registers)
  std::string ecfNumber;
  int printerType = 0;  // IDTIPOIMPFIS
  std::string model;    // DSMODMARCAECF "brand|model"
  std::string loja;     // shop it sells for
  int share = 0;        // share of the month's sales, percent
  unsigned kinds = 0;   // sale kinds it serves
};

struct Buyer {
  std::string document;  // CPF (11 digits) or CNPJ (14 digits)
  std::string name;
};

// Everything the station files and the store share.
struct Facts {
  std::string empresa = "1";
  std::string companyName = "Cantina Bela Vista Comércio de Alimentos Ltda";
  std::string cnpj;  // 14 digits
  std::string ie = "255123456";
  std::string im = "0045678";
  std::string filial = "0001";
  std::string filialName = "Cantina Bela Vista - Centro";
  std::string filial2 = "0002";
  std::string filial2Name = "Cantina Bela Vista - Praia";
  std::string state = "SC";
  std::string segment = "01";
  std::string loja = "01";
  std::string cliente = "000001";  // the branch's default consumer client
  std::string posGroup = "001";    // CDGRPRODPDV
  std::string almoxarife = "01";
  std::string localEstoque = "01";
  std::string nfceSeries = "001";
  std::string oldSerial = "BE050710100000009999";  // a retired printer, known only by its documents
  std::vector<Register> registers;
  std::vector<Product> products;
  std::vector<RecipeLine> standardRecipes, branchRecipes;
  std::vector<PaymentType> payments;
  std::vector<Buyer> buyers;
  std::vector<std::string> operators;  // CDOPERADOR, names below
  std::vector<std::string> operatorNames;

  const Product* product(const std::string& code) const;
  const Register* reg(const std::string& caixa) const;
};

// The fixed data (the buyers' documents are valid CPF/CNPJ numbers).
const Facts& DemoFacts();

// Check digits of Brazilian documents, for the fixed data and the tests.
std::string CnpjWithDigits(const std::string& twelve);
std::string CpfWithDigits(const std::string& nine);
std::string FormatCnpj(const std::string& fourteen);  // 00.000.000/0000-00

}  // namespace demo
