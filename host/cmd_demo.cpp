/*
 * Registers two independent commands, one that creates a demo station and one that prints the DDL
 * script of the store. Options are parsed straight into shared objects that the callbacks keep
 * alive, since the callbacks run after the registering function has returned. For the demo, the
 * month text is turned into numbers first, then the station is built, then a summary of its row
 * counts is printed.
 */
#include <iostream>
#include <memory>

#include "host/commands.h"
#include "tools/demo/demo.h"
#include "tools/schema/store_ddl.h"

namespace host {

// `demo` builds a complete demo station; `schema` prints the store's DDL,
// alteration trigger included (the files under tools/schema are this output).
void addDemoCommands(CLI::App& app) {
  // Kept as one object so that a single shared pointer serves all the options; the callback reads
  // the same members the parser has filled.
  struct Args {
    std::string dir, month;
    demo::Options o;
  };
  auto a = std::make_shared<Args>();
  auto* c = app.add_subcommand("demo",
                               "Create a demo station in DIR: the store Dados/loja.db with a month of "
                               "a restaurant, the settings and the station files");
  c->add_option("DIR", a->dir, "station directory (created when missing)")->required();
  c->add_option("--seed", a->o.seed, "seed of the data (same seed, same store)")->capture_default_str();
  c->add_option("--days", a->o.days,
                "days of movement from the first of the month, 3 to the days of the month, ending no later than "
                "today (default: the whole month)");
  c->add_option("--sales", a->o.sales, "sales of the period, all registers together")->capture_default_str();
  c->add_option("--month", a->month,
                "month of the movement, MM/YYYY, not after today's (default: the last full month)");
  c->add_flag("--nfce", a->o.nfceStation, "the station files describe the NFC-e register (002)");
  c->add_flag("--altered", a->o.altered, "also store alteration counters: records changed outside the program");
  c->add_flag("--force", a->o.force, "replace the store and station files of DIR (and the store of --store)");
  c->add_option("--store", a->o.storeUrl,
                "write the store into this database instead of Dados/loja.db: postgresql://host=H port=P dbname=D "
                "user=U password=W or odbc://...; the station's settings then name it");
  c->callback([a] {
    // An omitted month leaves the defaults in the options, and the creation step settles the
    // period.
    if (!a->month.empty()) demo::ParseMonth(a->month, a->o.month, a->o.year);
    const demo::Summary s = demo::CreateDemoStation(a->dir, a->o);
    std::int64_t total = 0;
    // The total covers the rows of every table counted, the sales among them.
    for (const auto& [t, n] : s.rows) total += n;
    // Names the database when the store went into one, otherwise the file. Months below 10 get a
    // leading zero: month 3 of 2024 prints as 03/2024.
    std::cout << "demo station " << a->dir << ": " << (s.storeDatabase.empty() ? s.store.string() : s.storeDatabase)
              << " holds " << (s.month < 10 ? "0" : "") << s.month << "/" << s.year << " (days 1 to " << s.lastDay
              << "), " << s.rows.at("VENDA") << " sales, " << total << " rows\n";
  });

  auto dialect = std::make_shared<std::string>("sqlite");
  auto* sc = app.add_subcommand("schema",
                                "Print the store's DDL, its alteration trigger included, as a script "
                                "for the engine's own client");
  sc->add_option("--dialect", *dialect, "sqlite, postgresql, mssql or oracle")->capture_default_str();
  // The dialect name is interpreted only here, when the command runs; the option itself accepts
  // any text.
  sc->callback([dialect] { std::cout << schema::StoreScript(schema::ParseDialect(*dialect)); });
}

}  // namespace host
