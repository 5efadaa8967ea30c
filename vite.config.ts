import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

export default defineConfig({
  root: 'web',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    rolldownOptions: {
      output: {
        // React changes far less often than the pages: its own chunk stays cached across
        // releases. The icons, a few hundred bytes each, travel as one file rather than dozens.
        // The other libraries go with the pages that use them, so the login page does not
        // fetch the map or the spreadsheet reader.
        codeSplitting: {
          groups: [
            // Without React's server renderer, which only printing uses: it goes with the
            // print code instead of weighing on every first load.
            {
              name: 'react',
              test: /node_modules[\\/](react|react-dom|scheduler)[\\/](?!.*server)/,
            },
            { name: 'icons', test: /node_modules[\\/]lucide-react[\\/]/ },
          ],
        },
      },
    },
  },
});
