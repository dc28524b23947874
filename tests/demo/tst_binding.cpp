// SPDX-License-Identifier: MIT
// The real program, run as its own process: the window opens without the library, and the first press that
// needs a missing library or export shows one error box naming it and ends the program with a non-zero status.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
  int exitCode = -1;
  QProcess::ExitStatus exitStatus = QProcess::CrashExit;
  QStringList lines;
};

// Copies the program (and the given library, as libTavroPos.so.1) into a folder of its own and presses one button.
Run runProgram(const QString& library, const char* button) {
  QTemporaryDir folder;
  const QString program = folder.filePath(QStringLiteral("TavroPosExemplo"));
  if (!QFile::copy(QStringLiteral(TAVROPOS_EXEMPLO), program)) qFatal("cannot copy the program");
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (!library.isEmpty() && !QFile::copy(library, folder.filePath(QStringLiteral("libTavroPos.so.1"))))
    qFatal("cannot copy the library");

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("LD_LIBRARY_PATH"));  // only the folder itself may offer the library
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TAVROPOS_DRIVER));
  env.insert(QStringLiteral("TAVROPOS_DRIVER_PRESS"), QString::fromLatin1(button));
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(folder.path());
  process.start(program, {});
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
  }
  Run run;
  run.exitCode = process.exitCode();
  run.exitStatus = process.exitStatus();
  run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  return run;
}

const QString kWindow = QStringLiteral("WINDOW|Exemplo - " TAVROPOS_LIBRARY_SONAME " - " TAVROPOS_BITS
                                       " bits - Linux " TAVROPOS_PROCESSOR "|lists=27|loaded=0");

}  // namespace

class Binding : public QObject {
  Q_OBJECT

 private slots:
  void programDoesNotLinkTheLibrary() {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(TAVROPOS_EXEMPLO)});
    QVERIFY(readelf.waitForFinished());
    const QString dynamic = QString::fromLatin1(readelf.readAllStandardOutput());
    QVERIFY(dynamic.contains(QLatin1String("(RUNPATH)")));
    QVERIFY(dynamic.contains(QLatin1String("[$ORIGIN]")));
    QVERIFY2(!dynamic.contains(QLatin1String("TavroPos")), qPrintable(dynamic));
  }

  void missingLibrary() {
    const Run run = runProgram(QString(), "Command3");
    const QStringList expected{
        kWindow,
        QString::fromUtf8("BOX|Project1|error|OK|Não foi possível carregar TavroPos: libTavroPos.so.1"),
    };
    QCOMPARE(run.lines, expected);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY(run.exitCode != 0);
  }

  void missingExport() {
    const Run run = runProgram(QStringLiteral(TAVROPOS_LIBRARY_WITHOUT_CUT), "Command3");
    const QStringList expected{
        kWindow,
        QString::fromUtf8("BOX|Project1|error|OK|Função _AcionaGuilhotina não encontrada em libTavroPos.so.1"),
    };
    QCOMPARE(run.lines, expected);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY(run.exitCode != 0);
  }

  // Each export is looked up on its own first call: the same library serves an export it has.
  void presentExportOfTheSameLibrary() {
    const Run run = runProgram(QStringLiteral(TAVROPOS_LIBRARY_WITHOUT_CUT), "Command4");
    QCOMPARE(run.lines, (QStringList{kWindow, QStringLiteral("RETURNED")}));
    QCOMPARE(run.exitCode, 0);
  }

  // Sair ends the program without touching the library, which need not even be there.
  void sairWithoutLibrary() {
    const Run run = runProgram(QString(), "Command25");
    QCOMPARE(run.lines, (QStringList{kWindow, QStringLiteral("RETURNED")}));
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
  }

  // A button with a message, through the program's own modal box: title, icon and its one OK button.
  void modalBoxOfTheProgram() {
    const Run run = runProgram(QStringLiteral(TAVROPOS_STAND_IN), "Command22");
    QCOMPARE(run.lines, (QStringList{kWindow, QStringLiteral("BOX|Project1|none|OK|37"), QStringLiteral("RETURNED")}));
    QCOMPARE(run.exitCode, 0);
  }
};

QTEST_MAIN(Binding)
#include "tst_binding.moc"
