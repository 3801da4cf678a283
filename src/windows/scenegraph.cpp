#include "windows/scenegraph.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

// Only Linux asks OpenGL; a Qt built without it (as Windows builds may be)
// then still compiles the rest.
#if defined(Q_OS_LINUX)
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#endif

namespace ilvo {

#if defined(Q_OS_LINUX)
namespace {

// The renderer string of the default OpenGL context, or nothing where there
// is no usable OpenGL at all.
QByteArray openGlRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *text
        = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer(text ? text : "");
    context.doneCurrent();
    return renderer;
}

} // namespace
#endif

bool isSoftwareOpenGlRenderer(const QByteArray &renderer)
{
    static const char *const kSoftware[] = {
        "llvmpipe",
        "softpipe",
        "swrast",
        "SwiftShader",
        "Software Rasterizer",
        "Microsoft Basic Render Driver",
        "GDI Generic",
    };
    for (const char *name : kSoftware) {
        if (renderer.contains(QByteArray(name)))
            return true;
    }
    return false;
}

void chooseSceneGraphBackend()
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
        || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    const QByteArray renderer = openGlRenderer();
    // No OpenGL at all: the software scene graph is the one that can still draw.
    if (renderer.isEmpty() || isSoftwareOpenGlRenderer(renderer))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}

} // namespace ilvo
