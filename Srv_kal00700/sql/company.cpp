// The company and branch rows the legal files identify themselves with.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {
using FT = ds::FieldType;
}

void registerCompany(Catalogue& c) {
  c.query("adqEmpresa")
      .about("the branch's own CNPJ, for a branch whose company exists")
      .params({"P_CDFILIAL"})
      .columns({{"NRINSJUREMPR", FT::String, 20}})
      .sql(R"(SELECT F.NRINSJURFILI AS NRINSJUREMPR FROM FILIAL F
  JOIN EMPRESA E ON E.CDEMPRESA = F.CDEMPRESA
 WHERE F.CDFILIAL = :P_CDFILIAL)");

  c.query("adqArqEmpresa")
      .about("registrations and name of the branch's company")
      .params({"P_CDFILIAL"})
      .columns({{"NRINSJUREMPR", FT::String, 20},
                {"NRINSCESTA", FT::String, 20},
                {"CDINSCMUNI", FT::String, 20},
                {"NMRAZSOCEMPR", FT::String, 60}})
      .sql(R"(SELECT E.NRINSJUREMPR, E.NRINSCESTA, E.CDINSCMUNI, E.NMRAZSOCEMPR
  FROM FILIAL F
  JOIN EMPRESA E ON E.CDEMPRESA = F.CDEMPRESA
  LEFT JOIN PARAMEMPRESA PE ON PE.CDEMPRESA = E.CDEMPRESA
 WHERE F.CDFILIAL = :P_CDFILIAL)");
}

}  // namespace srv::sql
