<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="zh_CN">
<context>
    <name>Vellinor</name>
    <message>
        <source>源图片</source>
        <translation>Source pictures</translation>
    </message>
    <message>
        <source>版权</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>编辑版权信息</source>
        <translation>Edit the copyright line</translation>
    </message>
    <message>
        <source>添加版权</source>
        <translation>Add Copyright</translation>
    </message>
    <message>
        <source>常规参数</source>
        <translation>General options</translation>
    </message>
    <message>
        <source>给图像加框</source>
        <translation>Add a frame around the picture</translation>
    </message>
    <message>
        <source>版权信息加在图像下方空白处</source>
        <translation>Copyright in the bottom margin</translation>
    </message>
    <message>
        <source>目标参数</source>
        <translation>Object options</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>自动匹配</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>文本颜色</source>
        <translation>Text colour</translation>
    </message>
    <message>
        <source>使用对象</source>
        <translation>Use objects</translation>
    </message>
    <message>
        <source>添加软阴影</source>
        <translation>Add a soft shadow</translation>
    </message>
    <message>
        <source>平滑文本</source>
        <translation>Smooth text</translation>
    </message>
    <message>
        <source>加框后图像四边各加宽80像素,宽和高各增加160像素。</source>
        <translation>A frame adds 80 pixels on every side: the picture becomes 160 pixels wider and higher.</translation>
    </message>
    <message>
        <source>合并</source>
        <translation>Merge</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <source>另存前,请确认进行了合并,否则不会保存标记内容.</source>
        <translation>Merge before saving, or the mark is not saved.</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>主页</source>
        <translation>Home page</translation>
    </message>
    <message>
        <source>注意:(1)添加版权信息后,可以使用鼠标拖放来改变位置。</source>
        <translation>Note: (1) After adding the copyright, drag it with the mouse to move it.</translation>
    </message>
    <message>
        <source>(2)还可以使用鼠标来改变框架和字体大小。</source>
        <translation>(2) Drag its edges with the mouse to change the box and the font size.</translation>
    </message>
    <message>
        <source>主页:</source>
        <translation>Home page:</translation>
    </message>
    <message>
        <source>邮箱:</source>
        <translation>E-mail:</translation>
    </message>
    <message>
        <source>为您的图片添加版权和边框的工具</source>
        <translation>Add a copyright line and a frame to your pictures</translation>
    </message>
    <message>
        <source>无法打开文件 </source>
        <translation>Cannot open the file </translation>
    </message>
    <message>
        <source>无法保存文件 </source>
        <translation>Cannot save the file </translation>
    </message>
    <message>
        <source>不支持此文件格式</source>
        <translation>This file format is not supported</translation>
    </message>
    <message>
        <source>文件不完整 </source>
        <translation>The file is incomplete: </translation>
    </message>
    <message>
        <source>更多...</source>
        <translation>More...</translation>
    </message>
    <message>
        <source>大小、位置、透明度、角度、平铺、标志和预设</source>
        <translation>Size, place, opacity, angle, tiling, logo and presets</translation>
    </message>
    <message>
        <source>版权标记</source>
        <translation>Copyright mark</translation>
    </message>
    <message>
        <source>大小 (较短边的 %)</source>
        <translation>Size (% of the shorter side)</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>固定像素</source>
        <translation>Fixed pixels</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>默认 (按边距选项)</source>
        <translation>Default (by the margin option)</translation>
    </message>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>上</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>边距 (%)</source>
        <translation>Margin (%)</translation>
    </message>
    <message>
        <source>不透明度 (%)</source>
        <translation>Opacity (%)</translation>
    </message>
    <message>
        <source>角度 (度)</source>
        <translation>Angle (degrees)</translation>
    </message>
    <message>
        <source>平铺整个图像</source>
        <translation>Tile over the whole picture</translation>
    </message>
    <message>
        <source>平铺间距 (%)</source>
        <translation>Tile spacing (%)</translation>
    </message>
    <message>
        <source>标志图片</source>
        <translation>Logo picture</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>标志大小 (%)</source>
        <translation>Logo size (%)</translation>
    </message>
    <message>
        <source>只用标志</source>
        <translation>Logo only</translation>
    </message>
    <message>
        <source>描边 (代替阴影)</source>
        <translation>Outline (instead of the shadow)</translation>
    </message>
    <message>
        <source>多行居中</source>
        <translation>Centre the lines</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>预设</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>保存预设...</source>
        <translation>Save Preset...</translation>
    </message>
    <message>
        <source>预设名称:</source>
        <translation>Preset name:</translation>
    </message>
    <message>
        <source>平铺和标志在下次添加版权时生效。</source>
        <translation>Tiling and the logo take effect at the next Add Copyright.</translation>
    </message>
    <message>
        <source>版权文本中的 \n 表示换行; {year} {date} {artist} {copyright} {camera} {lens} {filename} {width} {height} 取自照片。</source>
        <translation>\n in the copyright text starts a new line; {year} {date} {artist} {copyright} {camera} {lens} {filename} {width} {height} come from the photo.</translation>
    </message>
    <message>
        <source>放大 (</source>
        <translation>Zoom (</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>正在绘制...</source>
        <translation>Drawing...</translation>
    </message>
    <message>
        <source>调整图像的大小...</source>
        <translation>Resizing the picture...</translation>
    </message>
    <message>
        <source>添加图层...</source>
        <translation>Adding a layer...</translation>
    </message>
    <message>
        <source>添加版权信息...</source>
        <translation>Adding the copyright...</translation>
    </message>
    <message>
        <source>设置对象...</source>
        <translation>Setting up the object...</translation>
    </message>
    <message>
        <source>设置文本...</source>
        <translation>Setting the text...</translation>
    </message>
    <message>
        <source>设置对象字体...</source>
        <translation>Setting the object's font...</translation>
    </message>
    <message>
        <source>添加新对象...</source>
        <translation>Adding the object...</translation>
    </message>
    <message>
        <source>合并图层 2...</source>
        <translation>Merging layer 2...</translation>
    </message>
    <message>
        <source>未合并的标记</source>
        <translation>Unmerged mark</translation>
    </message>
    <message>
        <source>图片上的标记还没有合并。</source>
        <translation>The mark on the picture is not merged yet.</translation>
    </message>
    <message>
        <source>合并后保存</source>
        <translation>Merge, then save</translation>
    </message>
    <message>
        <source>不带标记保存</source>
        <translation>Save without the mark</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>图片上的标记还没有合并,关闭窗口会丢失它。</source>
        <translation>The mark on the picture is not merged yet. Closing the window loses it.</translation>
    </message>
    <message>
        <source>继续编辑</source>
        <translation>Keep working</translation>
    </message>
    <message>
        <source>图片上的标记还没有合并,打开另一张图片会丢弃它。</source>
        <translation>The mark on the picture is not merged yet. Opening another picture discards it.</translation>
    </message>
    <message>
        <source>丢弃标记</source>
        <translation>Discard the mark</translation>
    </message>
    <message>
        <source>留在此图片</source>
        <translation>Stay on this picture</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>批量添加版权...</source>
        <translation>Batch Stamp...</translation>
    </message>
    <message>
        <source>给整个文件夹的照片添加版权标记</source>
        <translation>Stamp the mark on a whole folder of photos</translation>
    </message>
    <message>
        <source>批量添加版权</source>
        <translation>Batch Stamp</translation>
    </message>
    <message>
        <source>输入</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>所有图片</source>
        <translation>All pictures</translation>
    </message>
    <message>
        <source>添加文件...</source>
        <translation>Add Files...</translation>
    </message>
    <message>
        <source>添加文件夹...</source>
        <translation>Add Folder...</translation>
    </message>
    <message>
        <source>标记</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>主窗口当前的设置</source>
        <translation>The main window&apos;s current settings</translation>
    </message>
    <message>
        <source>双击照片可在主窗口中手动放置它的标记。</source>
        <translation>Double-click a photo to place its mark by hand in the main window.</translation>
    </message>
    <message>
        <source>(手动放置)</source>
        <translation>(placed by hand)</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>与源文件相同</source>
        <translation>Same as source</translation>
    </message>
    <message>
        <source>选项...</source>
        <translation>Options...</translation>
    </message>
    <message>
        <source>在标记之外保留原 JPEG 质量</source>
        <translation>Keep original JPEG quality outside the mark</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>已完成 %1 / %2</source>
        <translation>%1 of %2 done</translation>
    </message>
    <message>
        <source>剩余约 %1</source>
        <translation>about %1 left</translation>
    </message>
    <message>
        <source>正在处理: %1</source>
        <translation>Now: %1</translation>
    </message>
    <message>
        <source>正在取消, 等待进行中的文件...</source>
        <translation>Cancelling, waiting for the files in progress...</translation>
    </message>
    <message>
        <source>报告</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>已写入</source>
        <translation>written</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>FAILED</translation>
    </message>
    <message>
        <source>已写入 %1 个文件, %2 个失败。</source>
        <translation>%1 files written, %2 failed.</translation>
    </message>
    <message>
        <source>已取消, %1 个文件未处理。</source>
        <translation>Cancelled; %1 files not stamped.</translation>
    </message>
    <message>
        <source>在文件夹中显示</source>
        <translation>Show in Folder</translation>
    </message>
    <message>
        <source>没有选中的照片。</source>
        <translation>No photo is ticked.</translation>
    </message>
    <message>
        <source>请选择输出文件夹。</source>
        <translation>Choose an output folder.</translation>
    </message>
    <message>
        <source>输出文件夹就是输入文件夹, 同名的照片会被替换。继续吗?</source>
        <translation>The output folder is the input folder: photos of the same name will be replaced. Go on?</translation>
    </message>
    <message>
        <source>无法开始批量处理: %1</source>
        <translation>The batch cannot start: %1</translation>
    </message>
</context>
</TS>
