// Reductions Z of a fiscal printer: the printers the store knows, the
// reductions of one printer in a period with their tax and non-fiscal
// totalizers. The period is two date-times taken as whole days.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {

using FT = ds::FieldType;

// The reduction of the printer whose day lies in the period.
const char* const kReducaoDoPeriodo = R"(R.NRSERIEREDZ = :P_NRSERIEREDZ
   AND R.DTREDUCAOZ >= @DAY(:P_DTREDINI) AND R.DTREDUCAOZ < @NEXTDAY(:P_DTREDFIN))";

void periodParams(StatementBuilder& b) {
  b.param("P_NRSERIEREDZ", ParamType::Text, 30)
      .param("P_DTREDINI", ParamType::DateTime)
      .param("P_DTREDFIN", ParamType::DateTime);
}

// The columns of REDUCAOZ the registers read, in their types.
std::vector<Column> reducaoColumns() {
  return {{"CDFILIAL", FT::String, 4},      {"CDCAIXA", FT::String, 3},      {"NRECFREDZ", FT::String, 3},
          {"DTREDUCAOZ", FT::DateTime},     {"NRSERIEREDZ", FT::String, 30}, {"DSMODMARCAECF", FT::String, 60},
          {"NRUSUARIOMFD", FT::String, 10}, {"NRREDREDZ", FT::String, 10},   {"NRULTCFREDZ", FT::String, 10},
          {"NRREINIREDZ", FT::String, 10},  {"DTEMISREDZ", FT::DateTime},    {"VRVENBRUREDZ", FT::Float},
          {"VRSTRIBREDZ", FT::Float},       {"VRISENCREDZ", FT::Float},      {"VRNINCIDREDZ", FT::Float},
          {"VRTOTCANREDZ", FT::Float},      {"VRTOTDESREDZ", FT::Float},     {"VRTOTACRREDZ", FT::Float}};
}

}  // namespace

void registerReducoes(Catalogue& c) {
  // A serial known only from the non-fiscal documents has no branch of its
  // own there: it is listed with "9999". The union drops repeated pairs.
  c.query("adqPesquisaECF")
      .about("every printer serial the store knows, with its branch")
      .columns({{"NRSERIEREDZ", FT::String, 30}, {"CDFILIAL", FT::String, 4}})
      .sql(R"(SELECT NRSERIEIMPRPERS AS NRSERIEREDZ, CDFILIAL FROM IMPFISPERS WHERE NRSERIEIMPRPERS IS NOT NULL
UNION
SELECT NRSERIEREDZ, CDFILIAL FROM REDUCAOZ WHERE NRSERIEREDZ IS NOT NULL
UNION
SELECT NRSERIEIMPVND, CDFILIAL FROM VENDA WHERE NRSERIEIMPVND IS NOT NULL
UNION
SELECT NRSERIEEFCDOCNF, '9999' FROM DOCNFISCECF WHERE NRSERIEEFCDOCNF IS NOT NULL
 ORDER BY NRSERIEREDZ)");

  {
    auto b = c.query("adqDadosRedZ");
    b.about("the reductions Z of a printer in a period (every column of REDUCAOZ)");
    periodParams(b);
    b.columns(reducaoColumns())
        .sql(std::string("SELECT R.* FROM REDUCAOZ R\n WHERE ") + kReducaoDoPeriodo + "\n ORDER BY R.DTREDUCAOZ");
  }

  // Every column of the reduction and of its tax totalizer (the repeated
  // key columns of IMPOSTOREDZ arrive with the suffix _1), with the tax's
  // name. Within a reduction its totalizers follow their sequence.
  {
    auto b = c.query("adqDadosImposRedZ");
    b.about("the tax totalizers of the reductions Z of a printer in a period");
    periodParams(b);
    auto cols = reducaoColumns();
    cols.push_back({"CDIMPOSTO", FT::String, 2});
    cols.push_back({"NRSEQALIQIMPRZ", FT::String, 2});
    cols.push_back({"VRALIQIMPRZ", FT::Float});
    cols.push_back({"VRBCALCIMPRZ", FT::Float});
    cols.push_back({"NMIMPOSTO", FT::String, 40});
    cols.push_back({"SGIMPOSTO", FT::String, 10});
    b.columns(cols).sql(std::string(R"(SELECT R.*, I.*, T.NMIMPOSTO, T.SGIMPOSTO
  FROM REDUCAOZ R
  JOIN IMPOSTOREDZ I ON I.CDFILIAL = R.CDFILIAL AND I.CDCAIXA = R.CDCAIXA AND I.NRECFREDZ = R.NRECFREDZ
                    AND I.DTREDUCAOZ = R.DTREDUCAOZ
  JOIN IMPOSTO T ON T.CDIMPOSTO = I.CDIMPOSTO
 WHERE )") + kReducaoDoPeriodo +
                        "\n ORDER BY R.CDFILIAL, R.CDCAIXA, R.NRECFREDZ, R.DTREDUCAOZ, "
                        "I.NRSEQALIQIMPRZ, I.CDIMPOSTO");
  }

  // A reduction without non-fiscal totalizer rows is absent (inner join).
  {
    auto b = c.query("adqTotalizadorRedz");
    b.about("the non-fiscal total of each reduction Z of a printer in a period");
    b.storage("assTotalizadorRedz");
    periodParams(b);
    b.columns({{"CDFILIAL", FT::String, 4},
               {"CDCAIXA", FT::String, 3},
               {"NRECFREDZ", FT::String, 3},
               {"DTREDUCAOZ", FT::DateTime},
               {"NRREDREDZ", FT::String, 10},
               {"NRSERIEREDZ", FT::String, 30},
               {"DSMODMARCAECF", FT::String, 60},
               {"NRUSUARIOMFD", FT::String, 10},
               {"VALOR", FT::Float}})
        .sql(std::string(R"(SELECT R.CDFILIAL, R.CDCAIXA, R.NRECFREDZ, R.DTREDUCAOZ, R.NRREDREDZ, R.NRSERIEREDZ,
       R.DSMODMARCAECF, R.NRUSUARIOMFD, SUM(@NVL(T.VRACUTOTNFIS, 0)) AS VALOR
  FROM REDUCAOZ R
  JOIN TOTNFISCREDZ T ON T.CDFILIAL = R.CDFILIAL AND T.CDCAIXA = R.CDCAIXA AND T.NRECFREDZ = R.NRECFREDZ
                     AND T.DTREDUCAOZ = R.DTREDUCAOZ
 WHERE )") + kReducaoDoPeriodo +
             R"(
 GROUP BY R.CDFILIAL, R.CDCAIXA, R.NRECFREDZ, R.DTREDUCAOZ, R.NRREDREDZ, R.NRSERIEREDZ, R.DSMODMARCAECF,
          R.NRUSUARIOMFD
 ORDER BY R.DTREDUCAOZ)");
  }
}

}  // namespace srv::sql
