package com.stackwood.game;

import android.graphics.Insets;
import android.os.Build;
import android.os.Bundle;
import android.view.DisplayCutout;
import android.view.RoundedCorner;
import android.view.View;
import android.view.WindowInsets;
import android.view.WindowManager;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL's activity, loading the libraries the native build produces. The
 * vibrator bridge reaches this activity and its JNI environment through SDL.
 *
 * The game draws under the display cutout and the system bars, and keeps its screens clear of
 * them itself: the window's insets are kept here as the system reports them, and the native side
 * asks for them with getSafeAreaInsets().
 */
public class StackwoodActivity extends SDLActivity {
    // Top, right, bottom, left in pixels; written on the UI thread, read on the game's thread.
    private volatile int[] safeAreaInsets = new int[4];

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_ttf", "SDL2_mixer", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        if (Build.VERSION.SDK_INT >= 28) {
            WindowManager.LayoutParams attributes = getWindow().getAttributes();
            attributes.layoutInDisplayCutoutMode =
                    WindowManager.LayoutParams.LAYOUT_IN_DISPLAY_CUTOUT_MODE_SHORT_EDGES;
            getWindow().setAttributes(attributes);
        }
        getWindow().getDecorView().setOnApplyWindowInsetsListener((View view, WindowInsets insets) -> {
            safeAreaInsets = safeAreaOf(insets);
            return view.onApplyWindowInsets(insets);
        });
    }

    /** The insets the game's screens keep clear of: top, right, bottom, left, in pixels. */
    public int[] getSafeAreaInsets() {
        return safeAreaInsets.clone();
    }

    private static int[] safeAreaOf(WindowInsets insets) {
        int top;
        int right;
        int bottom;
        int left;
        if (Build.VERSION.SDK_INT >= 30) {
            Insets bars = insets.getInsets(
                    WindowInsets.Type.systemBars() | WindowInsets.Type.displayCutout());
            top = bars.top;
            right = bars.right;
            bottom = bars.bottom;
            left = bars.left;
        } else {
            top = insets.getSystemWindowInsetTop();
            right = insets.getSystemWindowInsetRight();
            bottom = insets.getSystemWindowInsetBottom();
            left = insets.getSystemWindowInsetLeft();
            if (Build.VERSION.SDK_INT >= 28) {
                DisplayCutout cutout = insets.getDisplayCutout();
                if (cutout != null) {
                    top = Math.max(top, cutout.getSafeInsetTop());
                    right = Math.max(right, cutout.getSafeInsetRight());
                    bottom = Math.max(bottom, cutout.getSafeInsetBottom());
                    left = Math.max(left, cutout.getSafeInsetLeft());
                }
            }
        }
        if (Build.VERSION.SDK_INT >= 31) {
            // A rounded corner cuts into both of its edges; what lies within the corner's
            // circle at 45 degrees, (1 - 1/sqrt(2)) of its radius, is kept clear.
            int[] positions = {RoundedCorner.POSITION_TOP_LEFT, RoundedCorner.POSITION_TOP_RIGHT,
                    RoundedCorner.POSITION_BOTTOM_RIGHT, RoundedCorner.POSITION_BOTTOM_LEFT};
            for (int position : positions) {
                RoundedCorner corner = insets.getRoundedCorner(position);
                if (corner == null) {
                    continue;
                }
                int clear = (int) Math.ceil(corner.getRadius() * (1.0 - Math.sqrt(0.5)));
                boolean atTop = position == RoundedCorner.POSITION_TOP_LEFT
                        || position == RoundedCorner.POSITION_TOP_RIGHT;
                boolean atLeft = position == RoundedCorner.POSITION_TOP_LEFT
                        || position == RoundedCorner.POSITION_BOTTOM_LEFT;
                if (atTop) {
                    top = Math.max(top, clear);
                } else {
                    bottom = Math.max(bottom, clear);
                }
                if (atLeft) {
                    left = Math.max(left, clear);
                } else {
                    right = Math.max(right, clear);
                }
            }
        }
        return new int[] {top, right, bottom, left};
    }
}
