// `menufiscal sql`: the statement catalogue of the store database, for
// integrators who check a store's schema against what the module runs.
#include <iostream>
#include <memory>

#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/services.h"
#include "Srv_kal00700/sql/catalogue.h"
#include "Srv_kal00700/sql/procedures.h"
#include "host/commands.h"

namespace host {

namespace {

// Joins the parameters as NAME:TYPE with commas, in the statement's order. An empty list becomes
// "-", so the tab-separated field is never blank.
std::string describeParams(const srv::sql::Statement& s) {
  std::string r;
  for (const auto& p : s.params) {
    if (!r.empty()) r += ",";
    r += p.name + ":" + std::string(srv::sql::ParamTypeName(p.type));
  }
  return r.empty() ? "-" : r;
}

// Same layout as describeParams, with the size added only when it is above zero: a column X of
// size 40 ends in "(40)", one of size 0 shows just its type.
std::string describeColumns(const srv::sql::Statement& s) {
  std::string r;
  for (const auto& c : s.columns) {
    if (!r.empty()) r += ",";
    r += c.name + ":" + std::string(ds::FieldTypeName(c.type));
    if (c.size > 0) r += "(" + std::to_string(c.size) + ")";
  }
  return r.empty() ? "-" : r;
}

}  // namespace

void addSqlCommands(CLI::App& app) {
  auto* sql = app.add_subcommand("sql", "The statements of the store database");
  // Exactly one of the subcommands below must be given; `sql` alone is a usage error.
  sql->require_subcommand(1);

  auto* list = sql->add_subcommand(
      "list", "Every dataset and command: name, kind, group, parameters, declared columns, Oracle variant");
  list->callback([] {
    for (const auto* s : srv::sql::TheCatalogue().all()) {
      std::cout << s->name << '\t' << (s->kind == srv::sql::StatementKind::Query ? "query" : "command") << '\t'
                << s->group << '\t' << describeParams(*s) << '\t' << describeColumns(*s);
      // The first five fields are always present, but these two are optional and independent. A
      // storage entry can therefore be the sixth or the seventh field, and a reader has to
      // recognise it by its "storage=" prefix, not by its position.
      if (s->hasOracleVariant()) std::cout << "\toracle-variant";
      if (!s->storage.empty()) std::cout << "\tstorage=" << s->storage;
      std::cout << '\n';
    }
  });

  auto* procedures =
      sql->add_subcommand("procedures",
                          "The store's magnetic-file procedures as the data module declares them: component, "
                          "procedure, parameters in order");
  procedures->callback([] {
    for (const auto& p : srv::sql::StoredProcedures()) {
      std::string params;
      for (const auto& q : p.params) {
        if (!params.empty()) params += ",";
        params += q.name + ":" + std::string(srv::sql::ParamTypeName(q.type));
        // The size is printed for text parameters only, and even when it is zero, unlike the
        // column sizes of `list`.
        if (q.type == srv::sql::ParamType::Text) params += "(" + std::to_string(q.size) + ")";
        // A return value stays at its place in the parameter order and is told apart only by this
        // suffix.
        if (q.direction == srv::sql::ParamDirection::ReturnValue) params += ":return";
      }
      std::cout << p.component << '\t' << p.procedure << '\t' << (params.empty() ? "-" : params) << '\n';
    }
  });

  struct RenderArgs {
    std::string name;
    // These initial values stand when the option is left out, so a plain `render NAME` gives the
    // sqlite text with the variant in force for that dialect.
    std::string dialect = "sqlite";
    std::string semantics = "in-force";
    bool odbc = false;
  };
  auto args = std::make_shared<RenderArgs>();
  auto* render = sql->add_subcommand("render", "The text of a dataset or command in a dialect");
  render->add_option("NAME", args->name, "dataset or command (adq... / acm...)")->required();
  render->add_option("--dialect", args->dialect, "mssql, oracle, postgresql or sqlite")
      ->check(CLI::IsMember({"mssql", "oracle", "postgresql", "sqlite"}));
  render
      ->add_option("--semantics", args->semantics,
                   "which template of an entry with an Oracle variant: in-force (the dialect's), main or oracle")
      ->check(CLI::IsMember({"in-force", "main", "oracle"}));
  render->add_flag("--odbc", args->odbc, "placeholders as the ODBC backend binds them (repeats renamed)");
  render->callback([args] {
    const srv::sql::Statement& s = srv::sql::TheCatalogue().at(args->name);
    const srv::sql::Dialect d = srv::sql::ParseDialect(args->dialect);
    // "in-force" has no test of its own: it is the starting value. The IsMember check on the
    // option has already refused other words, so none falls through to it unnoticed.
    srv::sql::Variant v = srv::sql::Variant::InForce;
    if (args->semantics == "main") v = srv::sql::Variant::Main;
    if (args->semantics == "oracle") v = srv::sql::Variant::Oracle;
    const auto texts = srv::sql::Render(s, d, v);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // One entry can render to several statements. With two texts the headers read "-- statement
      // 1 of 2" and "-- statement 2 of 2"; a single text is printed without a header. The header
      // is written as an SQL comment.
      if (texts.size() > 1) std::cout << "-- statement " << i + 1 << " of " << texts.size() << "\n";
      std::cout << (args->odbc ? srv::sql::PrepareParameters(texts[i], true).sql : texts[i]) << "\n";
    }
  });

  // Opens a dataset on the station's store: the values are bound to the
  // named parameters, never put into the text.
  struct OpenArgs {
    std::string name;
    // Raw NAME=VALUE texts, split only in the callback.
    std::vector<std::string> params;
  };
  auto open = std::make_shared<OpenArgs>();
  auto* openCmd = sql->add_subcommand("open", "Open a dataset on the station's store and print its rows");
  openCmd->add_option("NAME", open->name, "dataset (adq...)")->required();
  openCmd->add_option("-p,--param", open->params,
                      "NAME=VALUE for a parameter (dates dd/mm/yyyy [hh:nn:ss]); repeat for each");
  openCmd->callback([open] {
    srv::Bindings bindings;
    for (const auto& p : open->params) {
      // Splits at the first equals sign, so the value may contain more of them: "P=a=b" binds
      // "a=b" to P, and "P=" binds an empty text. "P" and "=a" are refused. A name given twice is
      // appended twice, in the order typed. This loop runs before the data module is created, so a
      // malformed parameter stops the command without touching the store.
      const std::size_t eq = p.find('=');
      if (eq == std::string::npos || eq == 0)
        throw CLI::ValidationError("--param", "expected NAME=VALUE, got \"" + p + "\"");
      bindings.emplace_back(p.substr(0, eq), p.substr(eq + 1));
    }
    srv::CreateDataModule();
    // Declared right after the creation and before the dataset, so the module is freed on each way
    // out, including an exception from OpenDataset, and only after the datasets below are
    // destroyed.
    struct Free {
      ~Free() { srv::FreeDataModule(); }
    } freeOnExit;
    const ds::Dataset d = srv::OpenDataset(open->name, bindings);
    // The header line comes from the field definitions, so a dataset without rows still prints its
    // column names.
    for (int i = 0; i < d.FieldCount(); ++i) std::cout << (i ? "\t" : "") << d.Fields(i).FieldName();
    std::cout << "\n";
    // Walking the rows moves the cursor, which the const dataset does not allow, hence a second,
    // modifiable object.
    ds::Dataset rows = d;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      for (int i = 0; i < rows.FieldCount(); ++i) std::cout << (i ? "\t" : "") << rows.Fields(i).AsString();
      std::cout << "\n";
    }
  });
}

}  // namespace host
