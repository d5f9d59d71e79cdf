// The Menu Fiscal window: Qt widgets for every control of TfrmRelFiscais at
// the form's positions and sizes. After each handler the widgets take the
// form's state (captions, enabled, visible, down, texts, focus, pages,
// geometry, grids); clicks, typing, the keys Esc, F2, F3, F6, F7, F8 and the
// Alt mnemonics go to the form's handlers. The window decides nothing.
#pragma once

#include <QKeySequence>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class QEventLoop;
class QSortFilterProxyModel;
class QStackedWidget;
class QTableView;

namespace cli::form {
class TfrmRelFiscais;
struct Control;
}  // namespace cli::form

namespace cli::form::view {

class ModeloGrade;

class JanelaMenuFiscal : public QWidget {
  Q_OBJECT
 public:
  explicit JanelaMenuFiscal(TfrmRelFiscais& form, QWidget* parent = nullptr);
  ~JanelaMenuFiscal() override;

  // The widgets take the form's state.
  void Sincroniza();
  // Shows the window centred on the screen, modal, until the form closes.
  void ExecutaModal();
  // The widget of a control (nullptr for an unknown name).
  QWidget* Widget(std::string_view controle) const;
  template <class T>
  T* WidgetComo(std::string_view controle) const {
    return qobject_cast<T*>(Widget(controle));
  }
  // The buttons an Alt letter (Alt+key) presses: the enabled buttons shown
  // whose caption underlines it, in the topmost panel when it has one, else
  // below it. The letter presses a button only when this names exactly one.
  QStringList BotoesDoAtalho(const QKeySequence& atalho) const;
  // The controls the window had to place on itself because it does not
  // know where the form's design puts them (empty when every one is known).
  const QStringList& NaoDispostos() const { return naoDispostos_; }
  // The window as it is drawn now.
  QPixmap Imagem();

 signals:
  void fechada();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void constroi();
  void executa(const std::function<void()>& handler);
  void sincronizaControle(Control& c, QWidget* w);
  void sincronizaGrade(Control& c, QWidget* w);

  TfrmRelFiscais& form_;
  std::map<std::string, QWidget*, std::less<>> widgets_;
  std::map<QObject*, std::string> nomes_;
  // Each notebook's pages by name, and its blank page (no page selected).
  struct Paginas {
    QStackedWidget* pilha = nullptr;
    QWidget* vazia = nullptr;
    std::map<std::string, QWidget*, std::less<>> porNome;
  };
  std::map<std::string, Paginas, std::less<>> notebooks_;
  // Each grid's view, its model over the dataset and the sorting proxy.
  struct Grade {
    QTableView* tabela = nullptr;
    ModeloGrade* modelo = nullptr;
    QSortFilterProxyModel* ordem = nullptr;
  };
  std::map<std::string, Grade, std::less<>> grades_;
  QStringList naoDispostos_;
  QEventLoop* laco_ = nullptr;
  bool ocupado_ = false;
  bool sincronizando_ = false;
};

}  // namespace cli::form::view
