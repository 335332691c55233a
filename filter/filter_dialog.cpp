/*
 * Builds the counts filter dialog: a single TFilterObedo fills the window edge to edge, shows only
 * the counts kinds and has its controls enabled.
 */
#include "filter/filter_dialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

TfFiltr::TfFiltr(QWidget *parent) : QDialog(parent), Fil(new TFilterObedo(this)) {
  setWindowTitle(QStringLiteral("Filtr"));
  Fil->setObjectName(QStringLiteral("Fil"));
  Fil->setVisibleFilters(CountsVisibleFilters());
  Fil->setEnableControls(true);
  Fil->Pages()->setSelColor(Qt::blue);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Fil);
  resize(580, 323);
  // Centres the window on the primary screen's free area. Without a screen, the window keeps its
  // default place.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}
