package com.stackwood.game;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL's activity, loading the libraries the native build produces. The
 * vibrator bridge reaches this activity and its JNI environment through SDL.
 */
public class StackwoodActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_ttf", "SDL2_mixer", "main"};
    }
}
