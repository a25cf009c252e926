/*
 * Builds the main dialog's controls, wires their callbacks to the shared ModuleState and runs the
 * dialog modally. The list and radio values are bound to DialogValues, and their change callbacks
 * turn the bound text or position into ModuleState's delay, step and frame set. The four
 * background buttons store their type in m.nBackType and then call DRAW_BACK; Build Index sets
 * m.lRunning and runs MAKE_INDEX against the meter and image, and STOP clears m.lRunning.
 * ACTIVATE_MAIN_DIALOG paints the marble on init, and RUN_MAIN_DIALOG frees everything when the
 * dialog returns.
 */
#include "app/main_dialog.h"

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "app/draw_back.h"
#include "app/make_index.h"
#include "kit/binding.h"
#include "kit/image.h"
#include "kit/meter.h"
#include "kit/tooltip.h"
#include "os/call_trace.h"

namespace app {

namespace {

constexpr kit::Colour kWhite = 16777215;
constexpr kit::Colour kLightBlue = 16765863;   // the small buttons' face
constexpr kit::Colour kLightRed = 10526975;    // "&Exit"'s face
constexpr kit::Colour kPaleBlue = 16768185;    // any small button while hot
constexpr kit::Colour kPaleYellow = 14089979;  // tooltip background
constexpr kit::Colour kSkyBlue = 16762767;     // "&Color"'s colour and its tooltip background
constexpr kit::Colour kVeryPaleBlue = 16773088;  // where "&Gradient" turns back

// Every tooltip of the dialog is built here, so all share the same two fixed settings and differ
// only in text, title and background.
kit::Tooltip Balloon(const std::string& text, const std::string& title, kit::Colour back) {
    return kit::Tooltip{text, title, 1, 0, back};
}

// The settings all seven bitmap buttons share.
kit::TBtnBmp::Settings ButtonSettings(const kit::Placement& at, const std::string& picture,
                                      const std::string& caption, const kit::TFont& font,
                                      std::function<void()> action) {
    // l2007 and lRound are set for every bitmap button, so all seven share that look; only place,
    // picture, caption, font and action vary.
    return {.at = at, .pictureFile = picture, .caption = caption, .font = font,
            .bAction = std::move(action), .l2007 = true, .lRound = true};
}

kit::TBtnBmp* SmallButton(kit::TDialog& oDlg, int top, int left, const std::string& picture,
                          const std::string& caption, const kit::TFont& oFont14,
                          std::function<void()> action, kit::Colour nFace,
                          const kit::Tooltip& tip) {
    kit::TBtnBmp* oBtn = kit::TBtnBmp::New(
        oDlg, ButtonSettings({top, left, 60, 20}, picture, caption, oFont14, std::move(action)));
    // The kit gets a function of the hot state rather than a fixed gradient; nFace is captured by
    // value, so the closure does not depend on this call's arguments.
    oBtn->SetClrGrad([nFace](bool lHot) { return SMALL_BUTTON_GRADIENT(lHot, nFace); });
    oBtn->SetLayout(2);
    oBtn->SetColor(128);
    oBtn->SetToolTip(tip);
    return oBtn;
}

// A label as wide as its text and as high as its font, on the dialog's background.
kit::TSay* Label(kit::TDialog& oDlg, int top, int left, const std::string& text,
                 const kit::TFont& oFont14) {
    // Transparency lets the dialog's background, which DRAW_BACK replaces, show behind the text.
    return kit::TSay::New(oDlg, {.at = {top, left, -1, -1}, .text = text, .font = oFont14,
                                 .lTransparent = true});
}

kit::TListBox* List(kit::TDialog& oDlg, int top, int left, std::vector<std::string> items,
                    std::string& cValue, std::function<void()> bChange,
                    const kit::TFont& oFont18, const std::string& cImg) {
    // The list is bound to cValue by reference, so cValue must outlive the list; items are drawn
    // with the bitmaps Col_1 to Col_5 from the image folder.
    return kit::TListBox::New(
        oDlg, {.at = {top, left, 40, 40},
               .items = std::move(items),
               .value = kit::Bind(cValue),
               .bChange = std::move(bChange),
               .font = oFont18,
               .bitmapFiles = {cImg + "Col_1.bmp", cImg + "Col_2.bmp", cImg + "Col_3.bmp",
                               cImg + "Col_4.bmp", cImg + "Col_5.bmp"}});
}

// The numeric value of a list item's text ("150" -> 150).
long VAL(const std::string& text) {
    // strtol reads leading digits in base 10; empty or non-numeric text gives 0 (e.g. "" -> 0),
    // and a value too large for long is clamped to LONG_MAX.
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

std::unique_ptr<MainDialog> BUILD_MAIN_DIALOG(ModuleState& m, netaccess::AccessUi& ui,
                                              DialogValues& bound, const kit::TFont& oFont14,
                                              const kit::TFont& oFont18) {
    // Kept on the heap because the callbacks below capture d by reference; returning the pointer
    // moves no MainDialog, so those references stay valid.
    auto dialog = std::make_unique<MainDialog>();
    MainDialog& d = *dialog;
    const std::string& cImg = m.cImgPath;
    d.oDlg = std::make_unique<kit::TDialog>(0, 0, 460, 440, "Merquel Release 3.1", "FAVORITE", true);
    kit::TDialog& oDlg = *d.oDlg;

    // MAKE_INDEX later works on this same image control, which starts from resource C_30.
    d.oImage = kit::TImage::New(oDlg, {.at = {10, 60, 80, 80}, .resource = "C_30", .lTransparent = true});
    d.oImage->SetToolTip("Image");

    // The action captures m, ui and d by reference, so all three must outlive the dialog.
    d.oBtnBuild = kit::TBtnBmp::New(
        oDlg, ButtonSettings({90, 50, 80, 25}, cImg + "Index.bmp", "&Build Index", oFont18,
                             [&m, &ui, &d] { BUILD_INDEX_ACTION(m, ui, d); }));
    // Transparent so the background DRAW_BACK paints shows around the button.
    d.oBtnBuild->SetTransparent(true);
    d.oBtnBuild->SetToolTip(Balloon("Run\r\nImage-animation", "RUN", kPaleYellow));

    d.oSayDelay = Label(oDlg, 10, 140, "Delay", oFont14);
    // The callback reads bound.cDelay, the list's bound text, into m.nDelay through DELAY_CHANGED,
    // e.g. "150" -> 150.
    d.oLbxDelay = List(oDlg, 10, 160, {"1", "50", "100", "150", "200"}, bound.cDelay,
                       [&m, &bound] { DELAY_CHANGED(m, bound.cDelay); }, oFont18, cImg);
    d.oSaySteps = Label(oDlg, 60, 140, "Steps", oFont14);
    // m.nStep changes only when an item is chosen; bound.cStep's first "5" is none of these items.
    d.oLbxSteps = List(oDlg, 60, 160, {"1", "10", "20", "30", "40"}, bound.cStep,
                       [&m, &bound] { STEP_CHANGED(m, bound.cStep); }, oFont18, cImg);

    // Bound to bound.nAniSet, positions 1 to 3; a change sets the animation prefix and frame count
    // through FRAME_SET_CHANGED.
    d.ORAD3 = kit::TRadMenu::New(oDlg, {.at = {110, 155, 50, 10},
                                        .items = {"Typ &1", "Typ &2", "Typ &3"},
                                        .value = kit::Bind(bound.nAniSet),
                                        .helpIds = {100, 101, 102},
                                        .bChange = [&m, &bound] { FRAME_SET_CHANGED(m, bound.nAniSet); }});
    // Font, colour and transparency are set on each radio after the group has made them.
    for (kit::TRadio* oRadio : d.ORAD3->aItems()) {
        oRadio->SetTransparent(true);
        oRadio->SetFont(oFont18);
        oRadio->SetColor(0);
    }

    d.oSayBuild = Label(oDlg, 140, 10, "Building Index ....", oFont14);

    // Its value is bound to m.nMeterValue, so m must outlive the dialog; BUILD_INDEX_ACTION puts
    // the meter back to 0 after each run.
    d.oMeter = kit::TMeterEx::New(oDlg, {.at = {150, 10, 200, 12},
                                         .value = kit::Bind(m.nMeterValue),
                                         .nTotal = m.nRecTotal,
                                         .aGrad = {{0.5, 16443068, 15775859}, {0.5, 15775859, 16443068}},
                                         .aGradMet = {{0.5, 16443068, 255}, {0.5, 255, 16443068}}});

    // A background button remembers its type (the caption colour follows it) and paints.
    auto background = [&m, &d](int nType, kit::Colour nClr1, kit::Colour nClr2, double nMove,
                               const std::string& cBrushFile, const std::string& cImageFile) {
        // The inner closure copies type, colours and file names, so each button keeps its own
        // background.
        return [&m, &d, nType, nClr1, nClr2, nMove, cBrushFile, cImageFile] {
            // Set before DRAW_BACK, which colours the Build Index caption by m.nBackType, not by
            // nType.
            m.nBackType = nType;
            DRAW_BACK(m, *d.oDlg, *d.oBtnBuild, nType, nClr1, nClr2, nMove, cBrushFile, cImageFile);
        };
    };
    d.oBtnColor = SmallButton(oDlg, 170, 10, cImg + "Color.bmp", "&Color", oFont14,
                              background(1, kSkyBlue, 0, 0, "", ""), kLightBlue,
                              Balloon("use color\r\nBackground", "COLOR", kSkyBlue));
    // Sky blue turning to very pale blue at 0.2 of the height and back.
    d.oBtnGrad = SmallButton(oDlg, 170, 80, cImg + "Gradient.bmp", "&Gradient", oFont14,
                             background(2, kSkyBlue, kVeryPaleBlue, 0.2, "", ""), kLightBlue,
                             Balloon("use Gradient\r\nBackground", "GRADIENT", kPaleYellow));
    // Brush and Image each name only the file of their own type; the other file name stays empty.
    d.oBtnBrush = SmallButton(oDlg, 170, 150, cImg + "Brush1.bmp", "&Brush", oFont14,
                              background(3, 0, 0, 0, "Marble.bmp", ""), kLightBlue,
                              Balloon("use Brush\r\nBackground", "BRUSH", kPaleYellow));
    d.oBtnImage = SmallButton(oDlg, 200, 10, cImg + "Image.bmp", "&Image", oFont14,
                              background(4, 0, 0, 0, "", "Picture.jpg"), kLightBlue,
                              Balloon("use Image\r\nBackground", "IMAGE", kPaleYellow));
    // STOP only clears m.lRunning, which BUILD_INDEX_ACTION set; it calls nothing else.
    d.oBtnStop = SmallButton(oDlg, 200, 80, cImg + "Stop.bmp", "&STOP ani.", oFont14,
                             [&m] { m.lRunning = false; }, kLightBlue,
                             Balloon("STOP\r\nanimation", "STOP", kPaleYellow));
    // Ending the dialog makes Activate return, after which RUN_MAIN_DIALOG destroys the controls.
    d.oBtnExit = SmallButton(oDlg, 200, 150, cImg + "Exit.bmp", "&Exit", oFont14,
                             [&oDlg] { oDlg.End(); }, kLightRed,
                             Balloon("Exit\r\nAnimation-Test", "EXIT", kPaleYellow));
    return dialog;
}

void ACTIVATE_MAIN_DIALOG(ModuleState& m, MainDialog& d) {
    // The on-init paint always uses type 3 with Marble.bmp and leaves m.nBackType alone, so the
    // caption colour follows whatever m.nBackType already holds.
    d.oDlg->Activate(
        [&m, &d](kit::TDialog& oDlg) {
            DRAW_BACK(m, oDlg, *d.oBtnBuild, 3, 0, 0, 0, "Marble.bmp", "Picture.jpg");
        },
        true);
}

void RUN_MAIN_DIALOG(ModuleState& m, netaccess::AccessUi& ui, DialogValues& bound,
                     const kit::TFont& oFont14, const kit::TFont& oFont18) {
    // The dialog lives until this function returns, after the modal run; every control pointer in
    // it is invalid after that.
    std::unique_ptr<MainDialog> dialog = BUILD_MAIN_DIALOG(m, ui, bound, oFont14, oFont18);
    ACTIVATE_MAIN_DIALOG(m, *dialog);
}

void BUILD_INDEX_ACTION(ModuleState& m, netaccess::AccessUi& ui, MainDialog& d) {
    os::CallFrame frame("BUILD_INDEX_ACTION");
    // Set before MAKE_INDEX runs; STOP clears it again.
    m.lRunning = true;
    MAKE_INDEX(m, ui, *d.oMeter, *d.oImage);
    // The meter goes back to 0 whatever MAKE_INDEX left it at.
    d.oMeter->Set(0);
}

void DELAY_CHANGED(ModuleState& m, const std::string& cDelay) {
    m.nDelay = VAL(cDelay);
}

void STEP_CHANGED(ModuleState& m, const std::string& cStep) {
    m.nStep = VAL(cStep);
}

// Positions other than 1 to 3 leave prefix and frame count unchanged; e.g. 2 gives "B_" and 18
// frames.
void FRAME_SET_CHANGED(ModuleState& m, int nAniSet) {
    if (nAniSet == 1) {
        m.cAniPrefix = "A_";
        m.nFrames = 20;
    }
    if (nAniSet == 2) {
        m.cAniPrefix = "B_";
        m.nFrames = 18;
    }
    if (nAniSet == 3) {
        m.cAniPrefix = "C_";
        m.nFrames = 12;
    }
}

kit::Gradient SMALL_BUTTON_GRADIENT(bool lHot, kit::Colour nClr) {
    // A hot button ignores nClr: every small button, Exit included, shows the same pale blue edges
    // while hot.
    if (lHot) {
        return {{0.5, kPaleBlue, kWhite}, {0.5, kWhite, kPaleBlue}};
    }
    return {{0.5, nClr, kWhite}, {0.5, kWhite, nClr}};
}

}  // namespace app
