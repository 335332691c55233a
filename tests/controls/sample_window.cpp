// Shows a sample form with each in-house control on the X display and saves a screenshot of
// it, so that their look can be checked by eye: sample_window [output.png]
#include "controls/check_box_x.h"
#include "controls/check_list_box_x.h"
#include "controls/combo_box_x.h"
#include "controls/date_time_picker_x.h"
#include "controls/db_grid_x.h"
#include "controls/edit_x.h"
#include "controls/spin_edit_x.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Builds a six-row model parented to the given object, so the grid receiving it owns it; Poz and
// stav feed the colour rule and check boxes set below.
QStandardItemModel *voiceRows(QObject *parent) {
  auto *model = new QStandardItemModel(0, 4, parent);
  model->setHorizontalHeaderLabels({"snd_id", "Ident", "Poz", "stav"});
  const char *rows[][4] = {{"1", "polévka", "1", "A"},   {"2", "knedlík", "2", "N"},
                           {"3", "kuře", "3", "A"},      {"4", "rýže", "2", "N"},
                           {"5", "jizvydano", "1", "A"}, {"6", "kusy", "3", "N"}};
  for (const auto &row : rows) {
    QList<QStandardItem *> items;
    for (const char *text : row)
      items << new QStandardItem(QString::fromUtf8(text));
    model->appendRow(items);
  }
  return model;
}

// Creates a control of the given type under parent and sets its geometry relative to that parent.
template <class Control> Control *place(QWidget *parent, int x, int y, int w, int h) {
  auto *control = new Control(parent);
  control->setGeometry(x, y, w, h);
  return control;
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  // The first argument, when given, names the output file; otherwise the file is sample_window.png
  // in the working directory.
  const QString output =
      argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sample_window.png");

  QWidget window;
  window.setWindowTitle(QStringLiteral("Ovládací prvky"));
  window.resize(601, 420);

  // Left group for the data controls; the positions of its children are relative to the group.
  auto *voice = place<QGroupBox>(&window, 4, 4, 236, 410);
  voice->setTitle(QStringLiteral("Voice DB"));
  // The grid gets check boxes on stav, a colour rule for Poz value 2, fixed widths and a current
  // cell on row 1, so each of these looks appears in the shot.
  auto *grid = place<TDBGridX>(voice, 6, 20, 224, 200);
  grid->setModel(voiceRows(grid));
  grid->setBoolFields({QStringLiteral("stav,A,N")});
  grid->setColorRules({QStringLiteral("Poz;(2);(clBrightGreen)")});
  grid->setColumnWidth(0, 50);
  grid->setColumnWidth(1, 80);
  grid->setColumnWidth(2, 40);
  grid->setColumnWidth(3, 40);
  grid->setCurrentIndex(grid->model()->index(1, 1));
  auto *list = place<TCheckListBoxX>(voice, 6, 250, 110, 100);
  list->setCaption(QStringLiteral("Kategorie:"));
  list->setEntries(
      {QStringLiteral("Zaměstnanci"), QStringLiteral("Důchodci"), QStringLiteral("Cizí")});
  // Ticks one entry so the shot shows both checked and unchecked entries.
  list->setChecked(1, true);
  auto *date = place<TDateTimePickerX>(voice, 124, 250, 106, 24);
  date->setCaption(QStringLiteral("Od:"));
  date->setDate(QDate(2026, 12, 12));

  auto *setup = place<QGroupBox>(&window, 246, 4, 350, 410);
  setup->setTitle(QStringLiteral("Nastavení"));
  auto *format = place<TEditX>(setup, 10, 40, 330, 24);
  format->setCaption(QStringLiteral("Formát čtení položek:"));
  format->setText(QStringLiteral("#ident# - - #pocet# $ks"));
  auto *kusPol = place<TCheckBoxX>(setup, 10, 72, 150, 20);
  kusPol->setText(QStringLiteral("Kusové položky :"));
  auto *eKusPol = place<TEditX>(setup, 160, 70, 180, 24);
  eKusPol->setText(QStringLiteral("#ident#"));
  // The disabled colour is set before disabling, so the shot shows the edit in that colour.
  eKusPol->setColorDis(QColor(0xE0, 0xE0, 0xE0));
  eKusPol->setEnabled(false);
  auto *vydFormat = place<TEditX>(setup, 10, 120, 330, 24);
  vydFormat->setCaption(QStringLiteral("Formát vydaných:"));
  vydFormat->setInsideHelpText(QStringLiteral("šablona pro vydané položky"));
  // Inside help is switched on so the empty edit shows its hint text.
  vydFormat->setInsideHelpActive(true);
  auto *dataSource = place<TComboBoxX>(setup, 10, 170, 200, 24);
  dataSource->setCaption(QStringLiteral("ODBC:"));
  dataSource->setInsideHelpText(QStringLiteral("název zdroje dat"));
  dataSource->setInsideHelpActive(true);
  auto *kodCipu = place<TEditX>(setup, 10, 220, 200, 24);
  kodCipu->setCaption(QStringLiteral("Test:"));
  kodCipu->setHasButton(true);
  // Hex-only input, shown next to the edit's button.
  kodCipu->setPermission(OnlyHex);
  kodCipu->setText(QStringLiteral("00A1B2C3"));
  auto *display = place<TCheckGroupBoxX>(setup, 10, 256, 330, 90);
  display->setTitle(QStringLiteral("Nastaveni dspleje"));
  display->setChecked(true);
  auto *port = place<TComboBoxX>(display, 50, 40, 100, 24);
  port->addItems({QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")});
  port->setCaption(QStringLiteral("Port:"));
  port->setLabelPosition(lpLeft);
  auto *idTerm = place<TSpinEditX>(display, 220, 40, 90, 24);
  idTerm->setCaption(QStringLiteral("ID terminálu:"));
  idTerm->setValue(3);
  auto *value = place<TEditX>(setup, 10, 372, 120, 24);
  value->setCaption(QStringLiteral("Částka:"));
  value->setLabelPosition(lpLeft);
  value->move(70, 372);
  value->setSeparator(QLatin1Char(','));
  value->setValDouble(12.5);
  value->setAlignment(Qt::AlignRight);

  window.show();
  // Waits up to five seconds for the window to be exposed; if it is not, the program returns 1
  // without a shot.
  if (!QTest::qWaitForWindowExposed(&window, 5000)) {
    std::fprintf(stderr, "sample_window: the window was not shown\n");
    return 1;
  }
  // Gives pending painting a further 300 ms before the grab.
  QTest::qWait(300);
  // Grabs the window through its screen, so the file holds what is displayed rather than a widget
  // render.
  const QPixmap shot = window.screen()->grabWindow(window.winId());
  // A null grab and a failed save both end with a message and exit code 1.
  if (shot.isNull() || !shot.save(output)) {
    std::fprintf(stderr, "sample_window: cannot save %s\n", qPrintable(output));
    return 1;
  }
  // Reports the file, the image size and the name of the Qt platform plugin in use.
  std::printf("sample_window: %s (%dx%d, platform %s)\n", qPrintable(output), shot.width(),
              shot.height(), qPrintable(QGuiApplication::platformName()));
  return 0;
}
