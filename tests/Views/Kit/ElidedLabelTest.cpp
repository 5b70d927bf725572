// The one-line label that elides: at every width what it shows fits whole by the label's own
// measure (so no glyph is cut at its edge), and the whole text is kept for the tooltip.

#include "Views/Kit/ElidedLabel.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

TEST(ElidedLabel, WhatItShowsFitsAtEveryWidth) {
    const QString path = QStringLiteral("/tmp/parlavinetto-vVTyVD/Documents/A folder with a rather long "
                                        "name/A folder with a rather long name/A folder with a rather lo");
    for (const Qt::TextElideMode mode : {Qt::ElideMiddle, Qt::ElideRight}) {
        ElidedLabel label(path);
        label.setElideMode(mode);
        label.show();
        for (int width = 60; width <= 400; ++width) {
            label.resize(width, label.sizeHint().height());
            QApplication::processEvents();
            EXPECT_LE(label.QLabel::minimumSizeHint().width(), label.width())
                << width << " " << label.text().toStdString();
            EXPECT_TRUE(label.text().contains(u'…')) << width;
        }
        EXPECT_EQ(label.toolTip(), path);
    }
}

} // namespace
