// What the package's entries share inside the package: the one data module,
// made and connected on first use.
#pragma once

namespace srv {
class TrdmRelFiscais;
}

namespace pkg {

// The data module of the package (rdmRelFiscais), created when there is
// none, and its connection opened; a failure raises.
srv::TrdmRelFiscais* CriaDataModule();

}  // namespace pkg
