#pragma once

#include <QByteArray>

namespace ilvo {

// Whether an OpenGL renderer string names a rasteriser that runs on the CPU
// (Mesa's llvmpipe, softpipe and swrast, SwiftShader, Windows' fallbacks).
bool isSoftwareOpenGlRenderer(const QByteArray &renderer);

// Where OpenGL is only emulated on the CPU, draws the windows with Qt Quick's
// software scene graph instead. The web engine refuses such OpenGL and
// composites pages on the CPU anyway; handing its frames to an emulated
// OpenGL scene graph then costs an upload, a draw and a read-back of the whole
// window on every frame for nothing. With a real GPU nothing changes. A
// QT_QUICK_BACKEND or QSG_RHI_BACKEND set by the user is left to rule.
// Must run after the QGuiApplication exists and before the first web view.
void chooseSceneGraphBackend();

} // namespace ilvo
