// The company and branch rows the legal files identify themselves with.
#include "Srv_kal00700/sql/groups.h"

namespace srv::sql {

namespace {
using FT = ds::FieldType;
}

// The first two entries are looked up by branch code, the third by company code. Each string
// column needs a size above zero and a name not yet used in its entry, or the builder throws while
// the catalogue is being built.
void registerCompany(Catalogue& c) {
  // The value is the branch's NRINSJURFILI, returned under the company column's name so that it
  // matches the declared column. EMPRESA supplies no column; its inner join just drops a branch
  // without a company.
  c.query("adqEmpresa")
      .about("the branch's own CNPJ, for a branch whose company exists")
      .params({"P_CDFILIAL"})
      .columns({{"NRINSJUREMPR", FT::String, 20}})
      .sql(R"(SELECT F.NRINSJURFILI AS NRINSJUREMPR FROM FILIAL F
  JOIN EMPRESA E ON E.CDEMPRESA = F.CDEMPRESA
 WHERE F.CDFILIAL = :P_CDFILIAL)");

  // Here NRINSJUREMPR is the company's own number, unlike the same column of adqEmpresa. The left
  // join to PARAMEMPRESA adds no column and keeps companies without a row there, but several
  // matching rows would repeat the result.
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

  // A company whose municipality is missing is still listed.
  c.query("adqBuscaDadosEmp")
      .about("name, address, registrations and municipality of a company")
      .params({"P_CDEMPRESA"})
      .columns({{"NMRAZSOCEMPR", FT::String, 60},
                {"DSENDEEMPR", FT::String, 60},
                {"NMBAIREMPR", FT::String, 40},
                {"NRCEPEMPR", FT::String, 9},
                {"NRINSJUREMPR", FT::String, 20},
                {"NMCONTEMPR", FT::String, 40},
                {"CDINSCESTA", FT::String, 20},
                {"CDINSCMUNI", FT::String, 20},
                {"DSCOMPENDEMP", FT::String, 40},
                {"NRLOGRADEMPR", FT::String, 10},
                {"NRTELEFOEMPR", FT::String, 20},
                {"NMMUNICIPIO", FT::String, 60}})
      .sql(R"(SELECT E.NMRAZSOCEMPR, E.DSENDEEMPR, E.NMBAIREMPR, E.NRCEPEMPR, E.NRINSJUREMPR, E.NMCONTEMPR,
       E.CDINSCESTA, E.CDINSCMUNI, E.DSCOMPENDEMP, E.NRLOGRADEMPR, E.NRTELEFOEMPR, M.NMMUNICIPIO
  FROM EMPRESA E
  LEFT JOIN MUNICIPIO M ON M.CDMUNICIPIO = E.CDMUNICIPIO
 WHERE E.CDEMPRESA = :P_CDEMPRESA)");
}

}  // namespace srv::sql
