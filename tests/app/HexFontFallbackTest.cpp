// The hex view on a machine without Liberation Mono: a program built from
// source elsewhere, or a font package removed. This run's fontconfig knows
// only the DejaVu folder and none of the system's aliases, so nothing maps
// "Courier New" or "monospace" to a fixed-pitch face by itself; the columns
// of the dump must still line up.
#include "WindowFixture.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {
// Where Debian's fonts-dejavu-core puts its faces.
constexpr char kDejaVuFolder[] = "/usr/share/fonts/truetype/dejavu";
} // namespace

TEST(HexFontWithoutLiberation, TheViewStillUsesAFixedPitchFont) {
    for (const QString& family : QFontDatabase::families()) {
        ASSERT_FALSE(family.contains("Liberation")) << "this run's fontconfig must hide Liberation";
    }
    WindowFixture f;
    auto& window = *f.window;
    window.start();
    window.show();

    const QFont font = window.hexView->font();
    const QFontInfo info(font);
    EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
    EXPECT_EQ(info.pointSize(), 9);
    // Every character the dump is made of takes the same room as a wide one.
    const QFontMetrics metrics(font);
    const int wide = metrics.horizontalAdvance('W');
    for (const char c : std::string_view("i0123456789ABCDEF: -")) {
        EXPECT_EQ(metrics.horizontalAdvance(QChar(c)), wide)
            << "'" << c << "' in " << info.family().toStdString();
    }
    for (const QString& line : window.hexView->toPlainText().split('\n')) {
        EXPECT_LE(metrics.horizontalAdvance(line), window.hexView->viewport()->width());
    }
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir folder;
    if (!QFile::exists(kDejaVuFolder)) {
        fprintf(stderr, "%s is missing: install fonts-dejavu-core\n", kDejaVuFolder);
        return 1;
    }
    // Fontconfig reads its configuration once, on the first font the
    // application asks for: it must be in place before that.
    const QString config = folder.filePath("fonts.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        fprintf(stderr, "Cannot create %s\n", qPrintable(config));
        return 1;
    }
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n"
                              "  <dir>%1</dir>\n"
                              "  <cachedir>%2</cachedir>\n"
                              "</fontconfig>\n")
                   .arg(kDejaVuFolder, folder.filePath("cache"))
                   .toUtf8());
    file.close();
    qputenv("FONTCONFIG_FILE", config.toUtf8());
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
