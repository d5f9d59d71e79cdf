/*
 * Loads real shared libraries as fiscal printer drivers and checks what crosses the C interface in
 * both directions. Each of the first two tests builds a PluginFiscalPrinter and then a Driver on
 * the same path. Calls go in through the printer, and the library's own log and last data packet
 * are read back through the Driver. The other tests cover drivers that must be refused and the
 * choice between plugin and simulation, which depends on the ImpFiscalDriver setting.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dataset/packet.h"
#include "dor00001/mf_printer_abi.h"
#include "dor00001/plugin_printer.h"
#include "station_fixture.h"

using namespace dor00001;

namespace {

const fs::path kDrivers = MF_TEST_DRIVER_DIR;

// The driver's own view of the calls it received, read through its test
// entry points on the same loaded library.
class Driver {
 public:
  // RTLD_NOLOAD yields a handle only when the library is already in the process, so a
  // PluginFiscalPrinter on the same path must be built first. Otherwise the constructor throws.
  explicit Driver(const fs::path& lib) : h_(::dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    if (!h_) throw std::runtime_error("driver not loaded");
    // The tests compare the whole log, so it must hold only calls made after this point.
    reinterpret_cast<void (*)()>(::dlsym(h_, "mf_test_reset"))();
  }
  // Gives back only the reference taken by dlopen above. In the tests the Driver is declared after
  // the printer and so is destroyed before it.
  ~Driver() { ::dlclose(h_); }
  std::vector<std::string> log() const {
    std::vector<char> buf(1 << 16);
    reinterpret_cast<int (*)(mf_text)>(::dlsym(h_, "mf_test_log"))(mf_text{buf.data(), buf.size()});
    auto l = kal::Split(buf.data(), '\n');
    // The log ends with a newline, so the split leaves an empty last piece: "a\nb\n" gives "a",
    // "b" and "".
    l.pop_back();
    return l;
  }
  std::string packet() const {
    std::vector<char> buf(1 << 16);
    size_t n = 0;
    // A packet is binary and may contain null bytes, so its length comes back in n instead of
    // being measured from the buffer.
    reinterpret_cast<int (*)(mf_text, size_t*)>(::dlsym(h_, "mf_test_packet"))(mf_text{buf.data(), buf.size()}, &n);
    return std::string(buf.data(), n);
  }

 private:
  void* h_;
};

}  // namespace

TEST_F(Station, DriverReceivesEveryOperationInItsArgumentOrder) {
  const fs::path lib = kDrivers / "libmf_test_driver.so";
  PluginFiscalPrinter p(lib);
  Driver d(lib);

  EXPECT_TRUE(p.Estado_Imp("01"));
  EXPECT_FALSE(p.Estado_Imp("SEMPAPEL"));
  // The error text is the driver's own. The next successful call must clear it, which is checked
  // after the Leitura X.
  EXPECT_EQ(p.UltimoErro(), "Fim de papel");
  EXPECT_TRUE(p.Leitura_X_Imp("BE09", "COM1", "01"));
  EXPECT_EQ(p.UltimoErro(), "");
  EXPECT_EQ(p.Nr_Cupom("COM1", "01"), "000123");
  EXPECT_EQ(p.Nr_Cupom("COM1", "LONGO").size(), 4095u) << "the driver's text is cut to the buffer";
  EXPECT_EQ(p.DataMoviFiscal("01"), kal::EncodeDate(2024, 3, 1));
  EXPECT_TRUE(p.EmiteLeituraMemoriaFiscal("01", "0001", "0025", "BE09", "REDZ", "c"));
  // Bounds 0 to 9 make ten elements, logged as the closing "10" of the two calls that take this
  // array. The driver fills element 1 with the file name and leaves element 0 empty.
  VariantArray estado = VarArrayCreate(0, 9);
  EXPECT_TRUE(p.Gera_ArquivoMFD(
      {"D", "01/03/2024", "31/03/2024", "MFD", "BE09", "01", "COM1", "", "001", "", "1", "001", false}, estado));
  EXPECT_EQ(VarToStr(estado[1]), "BEJ15444.001");
  EXPECT_TRUE(VarIsEmpty(estado[0]));
  EXPECT_TRUE(p.geraEspelhoMfd({ds::Value(), std::int64_t{7}, 1.5, kal::EncodeDate(2024, 3, 1)}, estado));
  EXPECT_TRUE(p.GERA_MF("01", dir / "MFISCAL.MF"));
  EXPECT_EQ(kal::ReadFileBytes(dir / "MFISCAL.MF"), "MF\r\n");
  EXPECT_TRUE(p.VerificaSerialImp(p.Params_VerificaSerialImp_Dor00000(true, "/cad/", "01", "BE09")));
  EXPECT_FALSE(p.VerificaSerialImp({false, "/cad/", "01", "OUTRA"}));
  EXPECT_EQ(p.UltimoErro(), "Número de série não confere");
  std::string saida;
  EXPECT_EQ(p.Codigo_Nacional_ECF(32, "", saida), "990001");
  EXPECT_EQ(p.Codigo_Nacional_ECF(20, "010001", saida), "010001");
  EXPECT_EQ(saida, "010001");
  std::string r;
  EXPECT_TRUE(p.Conferencia_Formatada("01", "1", "001", "BE09", "02", 0, r, "Perfil de Requisito: V"));
  EXPECT_EQ(r, "000777");
  EXPECT_EQ(p.geraEad(dir / "a b.txt", "1", saida), "ASSINADO");
  // geraEad returns the signature text, so a failure is thrown and not returned as false. The call
  // still appears in the log, which shows that the refusal came from the driver.
  EXPECT_THROW(p.geraEad(dir / "a b.txt", "9", saida), std::runtime_error);

  // Calls the driver refused are listed too, and the order is that of the calls above. A new call
  // in this test needs its line at the same place here.
  const std::vector<std::string> esperado = {
      "Estado_Imp|01|0|0",
      "Estado_Imp|SEMPAPEL|0|0",
      "Leitura_X_Imp|BE09|COM1|01|0",
      "Nr_Cupom|COM1|01",
      "Nr_Cupom|COM1|LONGO",
      "DataMoviFiscal|01",
      "EmiteLeituraMemoriaFiscal|01|0001|0025|BE09|REDZ|c",
      "Gera_ArquivoMFD|13|T:D|T:01/03/2024|T:31/03/2024|T:MFD|T:BE09|T:01|T:COM1|T:|T:001|T:|T:1|T:001|B:0|10",
      "geraEspelhoMfd|4|E:|I:7|F:1.500000|D:45352.000000|10",
      "GERA_MF|01|" + (dir / "MFISCAL.MF").string(),
      "VerificaSerialImp|1|/cad/|01|BE09",
      "VerificaSerialImp|0|/cad/|01|OUTRA",
      "Codigo_Nacional_ECF|32|",
      "Codigo_Nacional_ECF|20|010001",
      "Conferencia_Formatada|01|1|001|BE09|02|0|Perfil de Requisito: V",
      "geraEad|" + (dir / "a b.txt").string() + "|1",
      "geraEad|" + (dir / "a b.txt").string() + "|9",
  };
  EXPECT_EQ(d.log(), esperado);
}

TEST_F(Station, DriverGetsDatasetsAsDataPackets) {
  const fs::path lib = kDrivers / "libmf_test_driver.so";
  PluginFiscalPrinter p(lib);
  Driver d(lib);
  ds::Dataset prod("cdsProdTransf");
  auto& f = prod.GetFieldDefs();
  f.Add("NRMESA", ds::FieldType::String, 4);
  f.Add("CDPRODUTO", ds::FieldType::String, 10);
  f.Add("QTPRODCOMVEN", ds::FieldType::Float);
  prod.CreateDataSet();
  prod.AppendRecord({"0005", "000123", 2.5});
  prod.AppendRecord({"0005", "Ação", 1.0});
  ASSERT_TRUE(p.imprimeProdutosTransf("1", "001", "01", "BE09", "05", prod));
  // Read before the next calls, since those hand over datasets of their own.
  ds::Dataset recebido = ds::ReadPacket(d.packet());
  ASSERT_EQ(recebido.RecordCount(), 2);
  recebido.Last();
  EXPECT_EQ(recebido.FieldByName("CDPRODUTO").AsString(), "Ação");
  // Neither dataset is ever created. The closed one reaches the driver as a packet of size 0, and
  // params leaves no trace in the logged arguments.
  ds::Dataset fechado, params;
  ASSERT_TRUE(p.imprimeMesasAbertas(params, "1", "001", "01", "BE09", "03", fechado));
  std::string r;
  // The null series pointer is logged as size 0, just like a closed dataset.
  ASSERT_TRUE(p.ImprimeDadosPaf_Dor00000({"1", "001", "01", &prod, nullptr, "BE09", 32, "04"}, r));
  EXPECT_EQ(r, "impresso");
  const auto log = d.log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "imprimeProdutosTransf|1|001|01|BE09|05|" + std::to_string(ds::WriteBinaryPacket(prod).size()));
  EXPECT_EQ(log[1], "imprimeMesasAbertas|1|001|01|BE09|03|0");
  EXPECT_EQ(log[2], "ImprimeDadosPaf|1|001|01|" + std::to_string(ds::WriteBinaryPacket(prod).size()) + "|0|BE09|32|04");
}

TEST_F(Station, DriverThatCannotBeUsedIsRefusedByName) {
  struct Caso {
    fs::path lib;
    const char* motivo;
  };
  const Caso casos[] = {
      {kDrivers / "libmf_test_driver_incomplete.so", "missing mf_printer_Gera_ArquivoMFD"},
      {kDrivers / "libmf_test_driver_other_version.so", "interface version 2"},
      {kDrivers / "libnao_existe.so", "no such file"},
      {"libmf_test_driver.so", "absolute path"},
  };
  // The message must give both the reason and the path, so that an operator can tell which library
  // was refused.
  for (const auto& c : casos) {
    try {
      PluginFiscalPrinter p(c.lib);
      ADD_FAILURE() << c.lib << " was loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(contem(e.what(), c.motivo)) << e.what();
      EXPECT_TRUE(contem(e.what(), c.lib.string())) << e.what();
    }
  }
  // A driver other users can replace is never loaded into the point of sale.
  const fs::path copia = dir / "libdriver.so";
  // A copy lets the test change the mode bits without touching the built library. With 0775 the
  // group may write and loading is refused; with 0755 only the owner may write and the same bytes
  // load.
  fs::copy_file(kDrivers / "libmf_test_driver.so", copia);
  ::chmod(copia.c_str(), 0775);
  EXPECT_THROW(PluginFiscalPrinter{copia}, std::runtime_error);
  ::chmod(copia.c_str(), 0755);
  EXPECT_NO_THROW(PluginFiscalPrinter{copia});
}

TEST_F(Station, StationPrinterIsTheDriverOfTheSettingElseTheSimulation) {
  auto simulada = CriaImpressoraFiscal();
  EXPECT_NE(dynamic_cast<SimulatedFiscalPrinter*>(simulada.get()), nullptr);
  kal::settings().set("ImpFiscalDriver", (kDrivers / "libmf_test_driver.so").string());
  auto driver = CriaImpressoraFiscal();
  auto* plugin = dynamic_cast<PluginFiscalPrinter*>(driver.get());
  // ASSERT ends the test here, so the null pointer is not dereferenced below.
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->Biblioteca(), kDrivers / "libmf_test_driver.so");
  kal::settings().set("ImpFiscalDriver", (kDrivers / "libmf_test_driver_incomplete.so").string());
  EXPECT_THROW(CriaImpressoraFiscal(), std::runtime_error) << "a broken driver is not replaced by the simulation";
}
