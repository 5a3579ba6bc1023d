#pragma once
// Every text of the interface: the English design-time texts, the Chinese
// texts that replace them at start-up, the hints, and the program's fixed
// strings (name, addresses, settings keys, default copyright line). UTF-8.

#include <QString>
#include <string>

namespace vellinor {

inline constexpr const char* kProgramName = "Vellinor";
inline constexpr const char* kHomePage = "https://github.com/vellinor/vellinor";
inline constexpr const char* kEMail = "vellinor@users.noreply.github.com";
inline constexpr const char* kVersionLine = "(Ver 2.0)";
// The window caption while a folder is browsed: this, then the folder.
inline constexpr const char* kCaptionPrefix = "Vellinor - ";

// The settings file.
inline constexpr const char* kSettingsSection = "Copyright Form";
inline constexpr const char* kKeyLeft = "Left";
inline constexpr const char* kKeyTop = "Top";
inline constexpr const char* kKeyWidth = "Width";
inline constexpr const char* kKeyHeight = "Height";
inline constexpr const char* kKeyWindowState = "Window State";
inline constexpr const char* kKeyCopyright = "Copyright";
inline constexpr const char* kKeyLanguage = "Language";
inline constexpr const char* kDefaultCopyright = "Copyright \u00A9 2010, Osterlind";

// Texts of the main window as designed (English).
namespace design {
inline constexpr const char* kSourceGroup = "Source";
inline constexpr const char* kCopyrightLabel = "Copyright";
inline constexpr const char* kCopyrightHint = "Edit Copyright EXIF";
inline constexpr const char* kCopyrightGroup = "Copyright";
inline constexpr const char* kAddCopyright = "Add Copyright";
inline constexpr const char* kMore = "More...";
inline constexpr const char* kGeneralOptions = "General Options";
inline constexpr const char* kAddFrame = "Add frame around the image";
inline constexpr const char* kCopyrightInMargin = "Place copyright in the margin";
inline constexpr const char* kObjectOptions = "Object Options";
inline constexpr const char* kSelectGroup = "Select";
inline constexpr const char* kSelectItems[3] = {"Zoom", "Auto Fit", "Text"};
inline constexpr const char* kTextColor = "Text Color";
inline constexpr const char* kUseObjects = "Use Objects";
inline constexpr const char* kAddSoftShadow = "Add soft shadow";
inline constexpr const char* kAntialiasText = "Antialias Text";
inline constexpr const char* kNoteLines[3] = {
    "A frame adds 80 pixels on every side",
    "of the image: it becomes 160 pixels",
    "wider and 160 pixels higher.",
};
inline constexpr const char* kMerge = "Merge";
inline constexpr const char* kSaveAs = "SaveAs...";
inline constexpr const char* kSaveAsHint = "make sure to the merger ";
inline constexpr const char* kClose = "Close";
inline constexpr const char* kAbout = "About";
inline constexpr const char* kHomePageButton = "HomePage";
inline constexpr const char* kNote1 =
    "Note:(1) Add copyright information, you can use the mouse to "
    "drag and drop to change the location.";
inline constexpr const char* kNote2 =
    "(2) Also can use the mouse to change the size of the frame and font.";

// Hints that keep their design-time text.
inline constexpr const char* kCloseHint = "Close";
inline constexpr const char* kSelectHint = "View";
inline constexpr const char* kUseObjectsHint = "Use Objects or GDI Drawing";
inline constexpr const char* kAntialiasHint = "Antialias Text";
inline constexpr const char* kMergeHint = "Merge";

// The About box as designed.
inline constexpr const char* kAboutCaption = "About";
inline constexpr const char* kAboutHomePage = "HomePage:";
inline constexpr const char* kAboutEMail = "EMail:";
inline constexpr const char* kAboutEnglish = "Add text and frames to a photo";
inline constexpr const char* kAboutClose = "Close";
} // namespace design

// The texts shown at run time (the caption table, in its order).
namespace texts {
inline constexpr const char* kSourceGroup = "源图片";
inline constexpr const char* kCopyrightLabel = "版权";
inline constexpr const char* kCopyrightHint = "编辑版权信息";
inline constexpr const char* kCopyrightGroup = "版权";
inline constexpr const char* kAddCopyright = "添加版权";
inline constexpr const char* kGeneralOptions = "常规参数";
inline constexpr const char* kAddFrame = "给图像加框";
inline constexpr const char* kCopyrightInMargin = "版权信息加在图像下方空白处";
inline constexpr const char* kObjectOptions = "目标参数";
inline constexpr const char* kSelectGroup = "选择";
inline constexpr const char* kSelectItems[3] = {"放大", "自动匹配", "文本"};
inline constexpr const char* kTextColor = "文本颜色";
inline constexpr const char* kUseObjects = "使用对象";
inline constexpr const char* kAddSoftShadow = "添加软阴影";
inline constexpr const char* kAntialiasText = "平滑文本";
inline constexpr const char* kNoteLine = "加框后图像四边各加宽80像素,宽和高各增加160像素。";
inline constexpr const char* kMerge = "合并";
inline constexpr const char* kSaveAs = "另存为";
inline constexpr const char* kSaveAsHint = "另存前,请确认进行了合并,否则不会保存标记内容.";
inline constexpr const char* kClose = "关闭";
inline constexpr const char* kAbout = "关于";
inline constexpr const char* kHomePageButton = "主页";
inline constexpr const char* kNote1 = "注意:(1)添加版权信息后,可以使用鼠标拖放来改变位置。";
inline constexpr const char* kNote2 = "(2)还可以使用鼠标来改变框架和字体大小。";

// The About box.
inline constexpr const char* kAboutCaption = "关于";
inline constexpr const char* kAboutHomePage = "主页:";
inline constexpr const char* kAboutEMail = "邮箱:";
inline constexpr const char* kAboutChinese = "为您的图片添加版权和边框的工具";
inline constexpr const char* kAboutClose = "关闭";

// A load or save that failed: the text, then the file, then the reason when
// one is known.
inline constexpr const char* kCannotOpenFile = "无法打开文件 ";
inline constexpr const char* kCannotSaveFile = "无法保存文件 ";
inline constexpr const char* kReasonSeparator = ": ";
inline constexpr const char* kUnsupportedFormat = "不支持此文件格式";
// A picture shown although the file held only part of it ("the file is
// incomplete").
inline constexpr const char* kIncompleteFile = "文件不完整 ";

// The mark's side dialog ("More...") and its button.
inline constexpr const char* kMoreButton = "更多...";
inline constexpr const char* kMoreHint = "大小、位置、透明度、角度、平铺、标志和预设";
inline constexpr const char* kMarkCaption = "版权标记";
inline constexpr const char* kMarkSize = "大小 (较短边的 %)";
inline constexpr const char* kMarkSizeClassic = "默认";
inline constexpr const char* kMarkFixedPixels = "固定像素";
inline constexpr const char* kMarkPlace = "位置";
inline constexpr const char* kMarkPlaceClassic = "默认 (按边距选项)";
inline constexpr const char* kMarkPlaces[9] = {"左上", "上",   "右上", "左",  "中",
                                               "右",   "左下", "下",   "右下"};
inline constexpr const char* kMarkMargin = "边距 (%)";
inline constexpr const char* kMarkOpacity = "不透明度 (%)";
inline constexpr const char* kMarkAngle = "角度 (度)";
inline constexpr const char* kMarkTile = "平铺整个图像";
inline constexpr const char* kMarkSpacing = "平铺间距 (%)";
inline constexpr const char* kMarkLogo = "标志图片";
inline constexpr const char* kMarkLogoBrowse = "浏览...";
inline constexpr const char* kMarkLogoSize = "标志大小 (%)";
inline constexpr const char* kMarkLogoOnly = "只用标志";
inline constexpr const char* kMarkOutline = "描边 (代替阴影)";
inline constexpr const char* kMarkCenterLines = "多行居中";
inline constexpr const char* kMarkFont = "字体";
inline constexpr const char* kMarkPresets = "预设";
inline constexpr const char* kMarkSavePreset = "保存预设...";
inline constexpr const char* kMarkPresetName = "预设名称:";
inline constexpr const char* kMarkNextStamp = "平铺和标志在下次添加版权时生效。";
inline constexpr const char* kMarkLinesHint = "版权文本中的 \\n 表示换行; {year} {date} {artist} "
                                              "{copyright} {camera} {lens} {filename} {width} "
                                              "{height} 取自照片。";

// Unmerged marks: what is asked before they would be lost.
inline constexpr const char* kUnmergedCaption = "未合并的标记";
inline constexpr const char* kSaveUnmerged = "图片上的标记还没有合并。";
inline constexpr const char* kMergeThenSave = "合并后保存";
inline constexpr const char* kSaveWithoutMark = "不带标记保存";
inline constexpr const char* kCancel = "取消";
inline constexpr const char* kCloseUnmerged = "图片上的标记还没有合并,关闭窗口会丢失它。";
inline constexpr const char* kKeepWorking = "继续编辑";
inline constexpr const char* kLoadUnmerged = "图片上的标记还没有合并,打开另一张图片会丢弃它。";
inline constexpr const char* kDiscardMark = "丢弃标记";
inline constexpr const char* kStayOnPicture = "留在此图片";

// Undo and redo.
inline constexpr const char* kUndo = "撤销";
inline constexpr const char* kRedo = "重做";

// The batch dialog.
inline constexpr const char* kBatchButton = "批量添加版权...";
inline constexpr const char* kBatchHint = "给整个文件夹的照片添加版权标记";
inline constexpr const char* kBatchCaption = "批量添加版权";
inline constexpr const char* kBatchInput = "输入";
inline constexpr const char* kBatchAllPictures = "所有图片";
inline constexpr const char* kBatchAddFiles = "添加文件...";
inline constexpr const char* kBatchAddFolder = "添加文件夹...";
inline constexpr const char* kBatchMark = "标记";
inline constexpr const char* kBatchWindowMark = "主窗口当前的设置";
inline constexpr const char* kBatchAdjustHint = "双击照片可在主窗口中手动放置它的标记。";
inline constexpr const char* kBatchPlacedByHand = "(手动放置)";
inline constexpr const char* kBatchOutput = "输出";
inline constexpr const char* kBatchFolder = "文件夹";
inline constexpr const char* kBatchBrowse = "浏览...";
inline constexpr const char* kBatchPattern = "文件名";
inline constexpr const char* kBatchFormat = "格式";
inline constexpr const char* kBatchSameFormat = "与源文件相同";
inline constexpr const char* kBatchOptions = "选项...";
inline constexpr const char* kBatchKeepQuality = "在标记之外保留原 JPEG 质量";
inline constexpr const char* kBatchStart = "开始";
inline constexpr const char* kBatchProgress = "已完成 %1 / %2";
inline constexpr const char* kBatchTimeLeft = "剩余约 %1";
inline constexpr const char* kBatchCurrent = "正在处理: %1";
inline constexpr const char* kBatchCancelling = "正在取消, 等待进行中的文件...";
inline constexpr const char* kBatchReport = "报告";
inline constexpr const char* kBatchWritten = "已写入";
inline constexpr const char* kBatchFailed = "失败";
inline constexpr const char* kBatchSummary = "已写入 %1 个文件, %2 个失败。";
inline constexpr const char* kBatchNotRun = "已取消, %1 个文件未处理。";
inline constexpr const char* kBatchShowFolder = "在文件夹中显示";
inline constexpr const char* kBatchNoFiles = "没有选中的照片。";
inline constexpr const char* kBatchNoFolder = "请选择输出文件夹。";
inline constexpr const char* kBatchSameFolder =
    "输出文件夹就是输入文件夹, 同名的照片会被替换。继续吗?";
inline constexpr const char* kBatchCannotRun = "无法开始批量处理: %1";

// Item 0 of the selection group while a zoom is known.
inline constexpr const char* kZoomItemPrefix = "放大 (";
} // namespace texts

// "放大 (" + zoom formatted with "%-4.2f" + "%)".
std::string ZoomItemCaption(double zoom);

// A text of the interface in the language in use: the translation when one
// is installed and has it, else the text itself (UTF-8).
QString UiText(const char* utf8);

// The zoom caption in the language in use.
QString ZoomItemText(double zoom);

// The language choice: each language named in itself.
inline constexpr const char* kLanguageNames[2] = {"中文", "English"};
inline constexpr const char* kLanguageHint = "界面语言";

} // namespace vellinor
