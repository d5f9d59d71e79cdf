/*
 * Holds a fixed table of stored procedure declarations, built on first use and searched by
 * component name. Nothing here runs a procedure.
 */
#include "Srv_kal00700/sql/procedures.h"

namespace srv::sql {

namespace {

ProcedureParam text(const char* name, int size = 16) { return {name, ParamType::Text, size, ParamDirection::Input}; }
ProcedureParam dateTime(const char* name) { return {name, ParamType::DateTime, 0, ParamDirection::Input}; }

std::vector<ProcedureParam> magneticFileParams() {
  return {text("@P_REGISTRO"),      text("@P_CDIMPOSTO"),   text("@P_CDEMPRESA"),     text("@P_CDINSCESTA"),
          dateTime("@P_DTINICIAL"), dateTime("@P_DTFINAL"), dateTime("@P_DTPOSICAO"), text("@P_CDPAIS"),
          text("@P_SGESTADO"),      text("@P_VERSAO"),      text("@P_FINALIDADE"),    text("@P_NRSEQARQMAG"),
          text("@P_LIVRO")};
}

std::vector<StoredProcedure> build() {
  std::vector<StoredProcedure> r;

  StoredProcedure tvl{"adsArquivo_Magnetico_Tvl", "ARQUIVO_MAGNETICO_TVL", magneticFileParams()};
  // The return value goes in front of the 13 shared inputs, making 14 parameters; the order
  // matters because the list is kept in declaration order.
  tvl.params.insert(tvl.params.begin(),
                    ProcedureParam{"@RETURN_VALUE", ParamType::Integer, 0, ParamDirection::ReturnValue});
  r.push_back(tvl);

  // Same procedure and inputs as the entry above but without the return value, so a procedure name
  // does not identify one entry; the component name does.
  r.push_back({"adsArquivo_Magnetico_MSSQL", "ARQUIVO_MAGNETICO_TVL", magneticFileParams()});

  r.push_back(
      {"adsArquivo_Magnetico_Sped",
       "ARQUIVO_SPED_TVL",
       {text("@P_CDIMPOSTO"), text("@P_CDEMPRESA"), text("@P_CDINSCESTA"), dateTime("@P_DTINICIAL"),
        dateTime("@P_DTFINAL"), text("@P_LIVROMAG", 255), text("@P_TIPO"), text("@P_FINALIDADE"), text("@P_INDESCRITU"),
        text("@P_PERFIL", 255), text("@P_ATIVIDADE", 255), text("@P_VERSAO", 255), text("@P_NRSEQARQMAG")}});

  r.push_back({"adsArquivo_Magnetico_Sped_MSSQL", "ARQUIVO_SPED_TVL", {}});
  return r;
}

}  // namespace

const std::vector<StoredProcedure>& StoredProcedures() {
  // Built once and const afterwards, so the pointers FindStoredProcedure returns into it stay
  // valid until the program ends.
  static const std::vector<StoredProcedure> procedures = build();
  return procedures;
}

const StoredProcedure* FindStoredProcedure(std::string_view component) {
  for (const auto& p : StoredProcedures())
    if (p.component == component) return &p;
  return nullptr;
}

}  // namespace srv::sql
