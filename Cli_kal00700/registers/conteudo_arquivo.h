// The registers files as their lines come, and their packets let go once
// written: what keeps a month's generation within a small multiple of its
// file's size.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Cli_kal00700/registers/registros_paf.h"
#include "Srv_kal00700/data_module.h"
#include "dataset/dataset.h"
#include "kal/files.h"

namespace cli::registers {

// The file's bytes as the lines come: each line in the station's code page
// followed by CR LF, straight into the temporary file beside the target, so
// no part of the file stays in memory. A write that fails is kept and
// reported where the whole file is saved, as a failed save always was: the
// generation goes on to its end and the file is not replaced. Left without
// grava (a failure of the generation), the temporary file goes.
class Conteudo {
 public:
  Conteudo() : cp_(kal::StationCodePage()) {}
  void abre(const std::filesystem::path& arquivo) {
    tenta([&] { escritor_ = std::make_unique<kal::AtomicFileWriter>(arquivo); });
  }
  void push_back(const std::string& linha) {
    ++linhas_;
    if (!escritor_) return;
    linha_ = kal::EncodeCodePage(linha, cp_);
    linha_ += "\r\n";
    tenta([&] { escritor_->Append(linha_); });
  }
  void acrescenta(Linhas&& linhas) {
    for (const auto& l : linhas) push_back(l);
    Linhas().swap(linhas);
  }
  std::size_t linhas() const { return linhas_; }
  // Gives the file its name (signed first with a signature step); throws
  // the first failure of the way.
  void grava() { confirma(nullptr); }
  void grava(const kal::SignStep& assina) { confirma(&assina); }

 private:
  void confirma(const kal::SignStep* assina) {
    if (!erro_.empty() || !escritor_) throw std::runtime_error(erro_);
    if (assina) escritor_->Commit(*assina);
    else escritor_->Commit();
    escritor_.reset();
  }
  template <class F>
  void tenta(F&& passo) {
    try {
      passo();
    } catch (const std::exception& e) {
      erro_ = e.what();
      escritor_.reset();
    }
  }
  kal::CodePage cp_;
  std::unique_ptr<kal::AtomicFileWriter> escritor_;
  std::string erro_;
  std::string linha_;
  std::size_t linhas_ = 0;
};

// A packet whose register is written: its rows go (the dataset stays open,
// empty), so the next packets do not come on top of it. With the name of the
// data module's dataset it came from, that one is closed too: it would
// otherwise keep the same rows until its next call.
inline void Libera(ds::Dataset& pacote, std::string_view origem = {}) {
  if (pacote.Active()) pacote.EmptyDataSet();
  if (!origem.empty() && srv::rdmRelFiscais) srv::rdmRelFiscais->CloseQuery(origem);
}

}  // namespace cli::registers
