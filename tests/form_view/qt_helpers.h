#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#ifndef MENUFISCAL_SHOTS
#error "MENUFISCAL_SHOTS names the folder of the screenshots"
#endif

// Runs `passo` on the dialog that opens next, once it is the active modal
// widget; saves it as a test artifact first when `imagem` is given. A
// dialog still open two seconds after its step is a failure, and is
// closed, so a broken step cannot hang the run.
template <class D>
void quandoAbrir(std::function<void(D*)> passo, const char* imagem = nullptr) {
  QTimer::singleShot(0, [passo, imagem] {
    QWidget* w = QApplication::activeModalWidget();
    D* d = qobject_cast<D*>(w);
    if (!d) {
      ADD_FAILURE() << "no dialog of the expected kind is open";
      if (auto* outro = qobject_cast<QDialog*>(w)) outro->reject();
      return;
    }
    QPointer<QDialog> aberto(d);
    QTimer::singleShot(2000, [aberto] {
      if (aberto && aberto->isVisible()) {
        ADD_FAILURE() << "the dialog " << aberto->objectName().toStdString() << " was left open";
        aberto->reject();
      }
    });
    if (imagem) d->grab().save(QStringLiteral(MENUFISCAL_SHOTS "/") + QString::fromUtf8(imagem) + ".png");
    passo(d);
  });
}

inline void toca(QWidget* d, const char* nome) {
  auto* b = d->findChild<QAbstractButton*>(nome);
  ASSERT_NE(b, nullptr) << nome;
  QTest::mouseClick(b, Qt::LeftButton);
}

// Waits up to five seconds for the condition (a mnemonic clicks through an
// animation of about 100 ms).
#define ESPERA_QUE(cond) EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 5000)) << #cond
