// SPDX-License-Identifier: MIT
#include "PaperWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <thread>

#include "RollPainter.h"
#include "render/Renderer.h"

namespace tavrosim {
namespace {

// Shows the virtual printer in a Qt window: the paper, with finished receipts and those still
// open, beside labels and check boxes for its state. runWindow runs the server on a second thread
// and keeps Qt's event loop on the calling one. A timer polls the server, the paper roll and the
// state flags from the event loop. When a revision number has changed, refresh turns the receipts
// into images and hands them to PaperView, which keeps them for painting. Closing the window ends
// the event loop, and then the server is stopped and its thread joined.
QImage toQImage(const Image& img) {
  QImage q(img.width, img.height, QImage::Format_Grayscale8);
  // Row by row, because QImage pads each scan line to a multiple of four bytes: a 390-dot row
  // takes 392.
  for (int y = 0; y < img.height; ++y) std::copy_n(img.row(y), img.width, q.scanLine(y));
  return q;
}

class PaperView : public QWidget {
 public:
  PaperView(int paperWidth, QString waiting) : width_(paperWidth + 2 * Renderer::kSideMargin), waiting_(waiting) {
    setMinimumWidth(width_);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(90, 90, 96));
    setPalette(p);
  }
  void setPaper(std::vector<RollSheet> finished, std::vector<QImage> open) {
    finished_ = std::move(finished);
    open_ = std::move(open);
    // The scroll area resizes the view but not below this height, which is what makes a long roll
    // scroll.
    setMinimumHeight(RollPainter::height(finished_, open_));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    RollPainter::paint(p, rect(), (width() - width_) / 2, width_, finished_, open_, waiting_);
  }

 private:
  int width_;
  QString waiting_;
  std::vector<RollSheet> finished_;
  std::vector<QImage> open_;
};

class Window : public QMainWindow {
 public:
  Window(Server& server, PrinterState& state, const Logos& logos, PaperRoll& roll, const Options& o,
         const std::atomic<bool>& quit)
      : server_(server), roll_(roll), renderer_(logos), quit_(quit) {
    setWindowTitle("tavropos-sim — virtual receipt printer");
    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    scroll_ = new QScrollArea;
    // The endpoints are read once, here and for the labels below, and refresh doesn't update them,
    // so they have to be known before the window is built.
    view_ = new PaperView(o.width, waitingText({server.tcpWhere(), server.serialPath(), server.serialLink()}));
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(true);
    scroll_->setMinimumWidth(o.width + 2 * Renderer::kSideMargin + 30);
    row->addWidget(scroll_, 1);

    auto* side = new QWidget;
    auto* col = new QVBoxLayout(side);
    auto* form = new QFormLayout;
    tcp_ = new QLabel(server.tcpWhere().empty() ? "off" : QString::fromStdString(server.tcpWhere()));
    std::string serial = server.serialPath();
    if (!server.serialLink().empty()) serial += "\n→ " + server.serialLink();
    serial_ = new QLabel(serial.empty() ? "off" : QString::fromStdString(serial));
    speed_ = new QLabel("—");
    client_ = new QLabel("—");
    out_ = new QLabel(QString::fromStdString(o.outDir));
    for (QLabel* l : {tcp_, serial_, out_}) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow("TCP", tcp_);
    form->addRow("Serial", serial_);
    form->addRow("Line speed", speed_);
    form->addRow("TCP client", client_);
    form->addRow("Receipts in", out_);
    col->addLayout(form);
    struct Control {
      const char* caption;
      PrinterState::Flag* flag;
    };
    const Control controls[] = {{"Offline", &state.offline},
                                {"Cover open", &state.coverOpen},
                                {"Paper near end", &state.paperNearEnd},
                                {"Paper out", &state.paperOut},
                                {"Drawer open", &state.drawerOpen}};
    for (const auto& c : controls) {
      auto* box = new QCheckBox(c.caption);
      // Set before connecting, so the starting state isn't written back to the flag.
      box->setChecked(*c.flag);
      PrinterState::Flag* flag = c.flag;
      connect(box, &QCheckBox::toggled, this, [flag](bool on) { *flag = on; });
      boxes_.push_back({box, flag});
      col->addWidget(box);
    }
    auto* clear = new QPushButton("Clear paper");
    connect(clear, &QPushButton::clicked, this, [this] { roll_.clear(); });
    col->addWidget(clear);
    col->addStretch();
    row->addWidget(side);
    setCentralWidget(central);
    resize(o.width + 2 * Renderer::kSideMargin + 320, 900);

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { refresh(); });
    timer->start(100);
  }

 private:
  void refresh() {
    if (quit_) {
      // Closing the last window makes app.exec() return, as Qt does by default.
      close();
      return;
    }
    for (auto& [box, flag] : boxes_) {
      if (box->isChecked() != flag->load()) {
        // Without the blocker setChecked would fire toggled, which writes the flag and could
        // overwrite a change made since it was read.
        QSignalBlocker block(box);
        box->setChecked(*flag);
      }
    }
    const long speed = server_.lineSpeed();
    speed_->setText(speed ? QString::number(speed) + " bit/s" : QString("—"));
    const std::string peer = server_.peer();
    client_->setText(peer.empty() ? QString("—") : QString::fromStdString(peer));
    // Read before the data, so a server change that comes in while drawing leaves lastRev_ behind
    // and the next tick draws again.
    const uint64_t rev = server_.revision(), rollRev = roll_.revision();
    if (rev == lastRev_ && rollRev == lastRollRev_) return;
    std::vector<Receipt> openReceipts;
    if (!server_.openReceipts(openReceipts)) return;  // a print thread is at work: the next tick
    // Stored only once the open receipts were had, so a skipped update is tried again.
    lastRev_ = rev;
    uint64_t got = 0;
    std::vector<RollSheet> finished;
    for (const auto& r : roll_.copy(got)) finished.push_back({toQImage(r.image), r.cut});
    lastRollRev_ = got;
    std::vector<QImage> open;
    for (auto& r : openReceipts) {
      // A long job without a cut: the live view shows its newest part only.
      constexpr size_t kTail = 400;
      if (r.elements.size() > kTail) r.elements.erase(r.elements.begin(), r.elements.end() - kTail);
      open.push_back(toQImage(renderer_.render(r).image));
    }
    view_->setPaper(std::move(finished), std::move(open));
    // Put off until the event loop runs again, so that the scroll area can take in the new height
    // before maximum() is read. Each redraw thus jumps to the newest paper.
    QTimer::singleShot(0, this,
                       [this] { scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum()); });
  }

  Server& server_;
  PaperRoll& roll_;
  Renderer renderer_;
  const std::atomic<bool>& quit_;
  QScrollArea* scroll_;
  PaperView* view_;
  QLabel *tcp_, *serial_, *speed_, *client_, *out_;
  std::vector<std::pair<QCheckBox*, PrinterState::Flag*>> boxes_;
  // PaperRoll counts from 0, so these starting values make the first tick draw.
  uint64_t lastRev_ = ~0ull, lastRollRev_ = ~0ull;
};

}  // namespace

int runWindow(int& argc, char** argv, Server& server, PrinterState& state, const Logos& logos, PaperRoll& roll,
              const Options& options, const std::atomic<bool>& quit) {
  QApplication app(argc, argv);
  Window w(server, state, logos, roll, options, quit);
  w.show();
  std::thread io([&] { server.run(); });
  const int rc = app.exec();
  // Has to come before join(), which waits for run() to return. The join in turn can't be left
  // out: destroying a joinable std::thread ends the program.
  server.stop();
  io.join();
  return rc;
}

}  // namespace tavrosim
