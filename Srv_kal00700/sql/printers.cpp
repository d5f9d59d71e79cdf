// Fiscal printers of a branch, their reductions Z and cash movements.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {
using FT = ds::FieldType;
}

void registerPrinters(Catalogue& c) {
  // Every column of the table; the callers read the serial and the number.
  c.query("adqImpfis")
      .about("the fiscal printers of a branch")
      .params({"P_CDFILIAL"})
      .columns({{"NRSERIEIMPRPERS", FT::String, 30}, {"NRECFIMPRPERS", FT::String, 3}})
      .sql("SELECT * FROM IMPFISPERS WHERE CDFILIAL = :P_CDFILIAL");

  c.query("adqPrimRedz")
      .about("number of reductions Z of one printer whose day lies in a period given as texts dd/mm/yyyy")
      .param("P_DATAINI", ParamType::WideText, 10)
      .param("P_DATAFIN", ParamType::WideText, 10)
      .param("P_NRSERIEREDZ", ParamType::Text, 30)
      .columns({{"REGISTRO", FT::Integer}})
      // A branch's printers each make their own reduction a day: the
      // automatic call counts those of the printer it follows.
      .sql(R"(SELECT COUNT(*) AS REGISTRO FROM REDUCAOZ
 WHERE DTREDUCAOZ >= @TODATE(:P_DATAINI) AND DTREDUCAOZ < @NEXTDAY(@TODATE(:P_DATAFIN))
   AND NRSERIEREDZ = :P_NRSERIEREDZ)");

  c.query("adqBuscaMovCaixa")
      .about("the cash movements of a sale")
      .params({"P_CDFILIAL", "P_CDCAIXA", "P_NRSEQVENDA"})
      .columns({{"CDFILIAL", FT::String, 4}})
      .sql(R"(SELECT CDFILIAL FROM MOVCAIXA
 WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA AND NRSEQVENDA = :P_NRSEQVENDA)");
}

}  // namespace srv::sql
