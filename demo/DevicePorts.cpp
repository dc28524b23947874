// SPDX-License-Identifier: MIT
#include "DevicePorts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>
#include <algorithm>
#include <utility>
#include <vector>

namespace tavropos::demo {
namespace {

// One kind of device: the folder below the device folder and the name's stem, followed by its number.
struct DeviceKind {
  const char* subfolder;
  const char* stem;
};
constexpr DeviceKind kDeviceKinds[] = {{"", "ttyUSB"}, {"", "ttyACM"}, {"usb", "lp"}};

QStringList devicesOfKind(const QString& deviceFolder, const DeviceKind& kind) {
  // An empty subfolder means the device folder itself, giving "/dev" rather than "/dev/"; the
  // "usb" kind gives "/dev/usb".
  const QDir folder(kind.subfolder[0] == '\0' ? deviceFolder : deviceFolder + u'/' + QLatin1String(kind.subfolder));
  // The wildcard below only narrows the listing; this anchored pattern decides. "ttyUSB12" passes,
  // "ttyUSB" and "ttyUSBx" do not, and the limit of four digits keeps toInt within range.
  const QRegularExpression name(QStringLiteral("^%1([0-9]{1,4})$").arg(QLatin1String(kind.stem)));
  std::vector<std::pair<int, QString>> found;
  // Device nodes are not regular files, so Qt lists them only with QDir::System.
  for (const QString& entry : folder.entryList({QLatin1String(kind.stem) + u'*'}, QDir::System | QDir::Files)) {
    const QRegularExpressionMatch match = name.match(entry);
    if (match.hasMatch()) found.emplace_back(match.captured(1).toInt(), folder.filePath(entry));
  }
  // Pairs sort by number first, so ttyUSB2 comes before ttyUSB10, which sorting by name would
  // reverse.
  std::sort(found.begin(), found.end());
  QStringList paths;
  for (auto& [number, path] : found) paths << std::move(path);
  return paths;
}

}  // namespace

PortSearch PortSearch::system() {
  QString link = qEnvironmentVariable("TAVROPOS_SIM_SERIAL");
  // A variable set to an empty value counts as not set here. If neither variable gives a link it
  // stays empty, and presentPorts skips it.
  if (link.isEmpty() && qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    link = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/ttyTavroPos");
  return {QStringLiteral("/dev"), link};
}

QStringList presentPorts(const PortSearch& search) {
  QStringList ports;
  // exists() follows the link: a link left behind by a virtual printer that has stopped leads nowhere.
  if (!search.virtualPrinterLink.isEmpty() && QFileInfo::exists(search.virtualPrinterLink))
    ports << search.virtualPrinterLink;
  // The order of kDeviceKinds sets the order of the groups in the list.
  if (!search.deviceFolder.isEmpty())
    for (const DeviceKind& kind : kDeviceKinds) ports << devicesOfKind(search.deviceFolder, kind);
  return ports;
}

QStringList portEntries(const QStringList& present, const QStringList& fixed) {
  QStringList entries = present;
  // The test is against the growing list, so an entry repeated within the fixed ones is also added
  // once.
  for (const QString& entry : fixed)
    if (!entries.contains(entry)) entries << entry;
  return entries;
}

}  // namespace tavropos::demo
