/*
 * Assembles the application's style sheet as text: a builder collects one rule per call and joins
 * them in call order. Most rules pick widgets by the dynamic property `look`, which set_look
 * writes, so a look's name must be spelled alike here and where it is set. Order matters, since of
 * two equally specific rules the later one wins. Fonts are scaled while the text is built, so a
 * new scale factor needs a new sheet.
 */
#include "app/window/style_sheet.hpp"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cmath>

#include "app/window/palette.hpp"

namespace tolvane::app {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Windows fonts first; the fallbacks keep Latin and CJK readable where they are missing.
QString ui_font() { return "\"" + q(kFontUi) + "\", \"Noto Sans CJK SC\", \"Noto Sans\", sans-serif"; }
QString data_font() { return "\"" + q(kFontData) + "\", \"DejaVu Sans Mono\", \"Noto Sans Mono CJK SC\", monospace"; }

// Collects finished rules; label, button and progress expand one look into its rules, while font
// only returns declarations to place inside a rule's body.
class SheetBuilder {
public:
    explicit SheetBuilder(double pixels_per_point) : scale_(pixels_per_point) {}

    QString font(bool data, int points, bool bold = false) const {
        // Rounded to the nearest pixel and never below 1. At a scale of 96 / 72, 10 points give
        // 13.33 and so 13 pixels, and 20 points give 26.67 and so 27.
        const int pixels = std::max(1, static_cast<int>(std::lround(points * scale_)));
        return QString("font-family: %1; font-size: %2px; font-weight: %3;")
            .arg(data ? data_font() : ui_font())
            .arg(pixels)
            .arg(bold ? "bold" : "normal");
    }

    // A label style: background, text colour, font and inner spacing h x v.
    void label(const char* look, std::string_view background, std::string_view text, bool data, int points, bool bold,
               int h = 0, int v = 0) {
        // Style sheets list vertical padding first, so `v` fills %4 and `h` fills %5: the
        // "Offline" look, with h 10 and v 5, becomes "padding: 5px 10px".
        rule(QString("QLabel[look=\"%1\"]").arg(look), QString("background: %1; color: %2; %3 padding: %4px %5px;")
                                                           .arg(q(background), q(text), font(data, points, bold))
                                                           .arg(v)
                                                           .arg(h));
    }

    // Filled by position in build_style_sheet, so the order of the fields matters: 12, 8, 9 in the
    // "Secondary" look means 12 pixels at the sides, 8 above and below, and 9 points. The views
    // are only read during the button() call.
    struct ButtonLook {
        std::string_view background, text, border;
        int h, v, points;
        bool bold;
        std::string_view active, disabled_background, disabled_text;
    };

    void button(const char* look, const ButtonLook& b) {
        const QString selector = QString("QPushButton[look=\"%1\"]").arg(look);
        rule(selector, QString("background: %1; color: %2; border: 1px solid %3; padding: %4px %5px; %6")
                           .arg(q(b.background), q(b.text), q(b.border))
                           .arg(b.v)
                           .arg(b.h)
                           .arg(font(false, b.points, b.bold)));
        // The comma separates whole selectors, so the look has to be repeated for the pressed
        // state. Hover and pressed share one background.
        rule(selector + ":hover, " + selector + ":pressed", QString("background: %1;").arg(q(b.active)));
        // As wide as the normal border, so a button does not change size when it gains the focus.
        rule(selector + ":focus", QString("border: 1px solid %1;").arg(q(kAccent)));
        // Placed last so that the disabled colours win over the equally specific state rules
        // before it.
        rule(selector + ":disabled",
             QString("background: %1; color: %2;").arg(q(b.disabled_background), q(b.disabled_text)));
    }

    void progress(const char* look, std::string_view bar, std::string_view light, std::string_view dark) {
        // The groove is held at 7 pixels whatever the scale. The filled part gets a lighter line
        // on top and a darker one below, which makes it look raised.
        const QString selector = QString("QProgressBar[look=\"%1\"]").arg(look);
        rule(selector, QString("background: #15243A; border: 1px solid %1; min-height: 7px; max-height: 7px; "
                               "border-radius: 0px;")
                           .arg(q(kControl)));
        rule(selector + "::chunk", QString("background: %1; border-top: 1px solid %2; border-bottom: 1px solid %3;")
                                       .arg(q(bar), q(light), q(dark)));
    }

    void rule(const QString& selector, const QString& body) { rules_ << selector + " { " + body + " }"; }

    QString text() const { return rules_.join('\n'); }

private:
    double scale_;
    QStringList rules_;
};

}  // namespace

QString build_style_sheet(double pixels_per_point) {
    SheetBuilder s(pixels_per_point);
    // The default for every widget, then the frames.
    s.rule("QWidget", QString("background: %1; color: %2; %3").arg(q(kCanvas), q(kText), s.font(false, 10)));
    // A selector with a look is more specific than the plain QWidget rule, so it overrides that
    // default. Type selectors also match subclasses, so a QFrame with the look "Card" is covered
    // too.
    s.rule("QWidget[look=\"Card\"]", QString("background: %1;").arg(q(kCard)));
    s.rule("QWidget[look=\"Header\"]", QString("background: %1;").arg(q(kCanvas)));
    s.rule("QFrame[look=\"CardOutline\"]", QString("background: %1; border: 1px solid %2;").arg(q(kCard), q(kBorder)));
    s.rule("QFrame[look=\"StatusBar\"]", QString("background: %1; border: 1px solid %2;").arg(q(kControl), q(kBorder)));
    s.rule("QFrame[look=\"AccentRail\"]", QString("background: %1; border: none;").arg(q(kAccent)));
    s.rule("QFrame[look=\"SuccessRail\"]", QString("background: %1; border: none;").arg(q(kSuccess)));

    // Each label names the background of the surface it lies on; otherwise the QWidget default
    // would paint a canvas-coloured box behind text on a card or in the status bar. The last two
    // numbers are the side and the vertical padding, 0 when left out.
    s.label("Hero", kCanvas, kText, false, 20, true);
    s.label("Brand", kCanvas, kAccent, true, 9, true);
    s.label("HeaderHint", kCanvas, kMuted, false, 9, false);
    s.label("Offline", "#12324C", "#BAE6FD", true, 9, true, 10, 5);
    s.label("Step", kCard, kAccent, true, 9, true);
    s.label("CardTitle", kCard, kText, false, 13, true);
    s.label("SectionTitle", kCard, kText, false, 15, true);
    s.label("CardHint", kCard, kMuted, false, 9, false);
    s.label("Count", "#1B3655", "#D9F2FF", true, 9, true, 8, 4);
    s.label("Status", kControl, kMuted, false, 9, false, 12, 8);
    // These two and the two bar looks below are the names RuzedeApp::_set_progress switches
    // between. The label pair differs only in text colour, so finishing does not move the status
    // bar's contents.
    s.label("ProcessingProgress", kControl, "#FCA5A5", true, 9, true, 8, 8);
    s.label("CompleteProgress", kControl, "#86EFAC", true, 9, true, 8, 8);

    s.progress("Processing", "#991B1B", "#DC2626", "#7F1D1D");
    s.progress("Complete", "#15803D", "#22C55E", "#166534");

    s.rule("QLineEdit", QString("background: %1; color: %2; border: 1px solid %3; padding: 8px 10px; "
                                "selection-background-color: #075985; %4")
                            .arg(q(kControl), q(kText), q(kBorderStrong), s.font(false, 10)));
    // Replaces only the border; background, padding and font still come from the rule above.
    s.rule("QLineEdit:focus", QString("border: 1px solid %1;").arg(q(kAccent)));

    s.rule("QComboBox", QString("background: %1; color: %2; border: 1px solid %3; padding: 6px 6px; %4")
                            .arg(q(kControl), q(kText), q(kBorderStrong), s.font(false, 10)));
    s.rule("QComboBox:focus", QString("border: 1px solid %1;").arg(q(kAccent)));
    s.rule("QComboBox::drop-down",
           "subcontrol-origin: border; subcontrol-position: center right; width: 22px; "
           "background: #1A314D; border: none;");
    // Draws the arrow from borders alone: an empty box whose 4 pixel side borders slant against a
    // 5 pixel top border leaves a triangle pointing down. The sides must have the drop-down's
    // background colour, or they would show as wedges beside it.
    s.rule("QComboBox::down-arrow", QString("width: 0px; height: 0px; border-left: 4px solid #1A314D; "
                                            "border-right: 4px solid #1A314D; border-top: 5px solid %1;")
                                        .arg(q(kText)));
    // The open list is a separate item view inside the combo box, so it gets its own colours and
    // selection.
    s.rule("QComboBox QAbstractItemView",
           QString("background: %1; color: %2; border: 1px solid %3; selection-background-color: #075985; "
                   "selection-color: #FFFFFF; outline: none;")
               .arg(q(kControl), q(kText), q(kBorderStrong)));

    // After the three colours come side padding, vertical padding, points and bold, then the hover
    // background and the disabled background and text.
    s.button("Secondary", {"#1A314D", kText, kBorderStrong, 12, 8, 9, true, "#23496D", "#152334", kFaint});
    s.button("Primary", {kAccentDark, "#F8FCFF", kAccent, 14, 9, 10, true, kAccentHover, "#17435A", "#8CB5C6"});
    s.button("Quiet", {kCard, kMuted, kBorder, 10, 7, 9, true, kCardElevated, kCard, kFaint});
    // The primary outline is already the accent; its focus stays visible by a lighter text.
    s.rule("QPushButton[look=\"Primary\"]:focus", QString("border: 1px solid #F8FCFF;"));

    // Covers the window's QTreeWidget lists as well, since that class derives from QTreeView.
    s.rule("QTreeView", QString("background: %1; color: #E2ECF7; border: 1px solid %2; outline: none; %3")
                            .arg(q(kControl), q(kBorder), s.font(false, 9)));
    s.rule("QTreeView:focus", QString("border: 1px solid %1;").arg(q(kAccent)));  // the list that has the keyboard
    // A fixed row height in pixels, which the scale factor does not change.
    s.rule("QTreeView::item", "height: 32px; border: none;");
    s.rule("QTreeView::item:selected", "background: #075985; color: #FFFFFF;");
    s.rule("QHeaderView", QString("background: %1; border: none;").arg(q(kControl)));
    s.rule("QHeaderView::section", QString("background: #192C46; color: #D7E8F7; border: none; "
                                           "border-right: 1px solid %1; padding: 8px 9px; %2")
                                       .arg(q(kBorder), s.font(false, 9, true)));
    s.rule("QScrollBar:vertical", QString("background: %1; width: 12px; margin: 0px; border: none;").arg(q(kControl)));
    // The handle shrinks as a list grows; the minimum keeps it large enough to grab with thousands
    // of rows.
    s.rule("QScrollBar::handle:vertical", QString("background: %1; min-height: 24px;").arg(q(kBorderStrong)));
    // Zero height removes the arrow buttons at both ends. The next rule clears the areas beside
    // the handle, so the bar's own background shows there.
    s.rule("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical", "height: 0px;");
    s.rule("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", "background: none;");
    s.rule("QScrollBar:horizontal",
           QString("background: %1; height: 12px; margin: 0px; border: none;").arg(q(kControl)));
    s.rule("QScrollBar::handle:horizontal", QString("background: %1; min-width: 24px;").arg(q(kBorderStrong)));
    s.rule("QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal", "width: 0px;");
    s.rule("QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal", "background: none;");
    // Without this the QWidget default would give the text inside a message box its own
    // background.
    s.rule("QMessageBox QLabel", QString("color: %1; background: transparent;").arg(q(kText)));
    return s.text();
}

// Only stores the name. A widget already on screen keeps its old appearance until its style is
// polished again, as restyle in ruzede_app.cpp does.
void set_look(QWidget* widget, const char* look) { widget->setProperty("look", QString::fromLatin1(look)); }

}  // namespace tolvane::app
