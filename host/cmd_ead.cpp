/*
 * Registers the ead command group on the CLI11 application: making a key pair, appending an EAD
 * record to a legal file, and checking a record inside a file or in a separate signature file.
 * Registration only binds options to one shared EadOptions; the work happens later in the callback
 * of the subcommand the user chose. The callbacks pick each key from its option or else from the
 * settings, then hand over to the sign library. Failures leave as exceptions, and an invalid
 * signature ends with status 1.
 */
#include <iostream>
#include <memory>
#include <optional>

#include "host/commands.h"
#include "sign/ead.h"
#include "sign/keys.h"

namespace host {

namespace {

struct EadOptions {
  std::string dir;
  std::string file;
  std::string key;
  std::string form;
  std::string pubkey;
  std::string detached;
};

}  // namespace

// The developer's key is read from a file or the settings, never from the
// command line, and no command prints key material.
void addEadCommands(CLI::App& app) {
  // Shared ownership is needed because parsing and the callbacks run after this function has
  // returned; each lambda's copy of the pointer keeps the bound strings alive.
  auto o = std::make_shared<EadOptions>();
  auto* ead = app.add_subcommand("ead", "EAD signature of the legal files");
  ead->require_subcommand(1);

  auto* keygen = ead->add_subcommand("keygen", "Write a fresh 1024-bit key pair into DIR");
  keygen->add_option("DIR", o->dir, "directory of the key files (created when missing)")->required();
  keygen->callback([o] {
    const std::filesystem::path dir = std::filesystem::absolute(o->dir);
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) {
      std::filesystem::create_directories(dir, ec);
      if (ec) throw std::runtime_error("cannot create the key directory " + dir.string() + ": " + ec.message());
      std::cout << "created directory " << dir.string() << "\n";
    }
    const sign::KeyPairFiles files = sign::GenerateKeyFiles(dir);
    std::cout << "private key: " << files.privateFile.string() << " (mode 0600, keep it secret)\n"
              << "public key:  " << files.publicFile.string() << "\n"
              << "to sign with it, set " << sign::kSettingKeyFile << " = " << files.privateFile.string() << "\n";
  });

  auto* s = ead->add_subcommand("sign", "Append the EAD record to FILE");
  s->add_option("FILE", o->file, "legal text file")->required();
  s->add_option("--key", o->key, "private key file (PEM, readable by its owner only); default: the settings");
  s->add_option("--form", o->form, "rules or pkcs1; default: setting EadForm, else rules");
  s->callback([o] {
    sign::EadForm form;
    try {
      form = o->form.empty() ? sign::FormFromSettings() : sign::ParseForm(o->form);
    } catch (const std::runtime_error&) {
      // A bad EadForm setting keeps its own message; only a value typed after --form, such as
      // "abc", gets the message naming that option.
      if (o->form.empty()) throw;
      throw std::runtime_error("--form must be rules or pkcs1, got \"" + o->form + "\"");
    }
    // Form and key are both resolved before the append, so a failure in either leaves FILE
    // untouched.
    const sign::PrivateKey key =
        o->key.empty() ? sign::PrivateKeyFromSettings() : sign::PrivateKey::FromPemFile(o->key);
    sign::AppendEadRecord(o->file, key, form);
    std::cout << o->file << ": EAD record appended, " << sign::FormDescription(form) << "\n";
  });

  auto* v = ead->add_subcommand("verify", "Check the EAD record of FILE (or its separate signature file)");
  v->add_option("FILE", o->file, "signed file, or the data file of --detached")->required();
  v->add_option("--pubkey", o->pubkey, "public key file (PEM); default: the settings");
  v->add_option("--detached", o->detached, "signature file (\"EAD\" + signature) of all of FILE's bytes");
  v->callback([o] {
    const sign::PublicKey key =
        o->pubkey.empty() ? sign::PublicKeyFromSettings() : sign::PublicKey::FromPemFile(o->pubkey);
    const sign::Verification result =
        o->detached.empty() ? sign::VerifyFile(o->file, key) : sign::VerifyDetached(o->file, o->detached, key);
    // The reason goes to standard error, so standard output carries only the success line.
    if (!result.valid) {
      std::cerr << "not valid: " << result.reason << "\n";
      throw CLI::RuntimeError(1);
    }
    std::cout << (o->detached.empty() ? o->file : o->detached) << ": valid EAD signature, "
              << sign::FormDescription(result.form) << "\n";
  });
}

}  // namespace host
