import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

export default defineConfig({
  root: 'web',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // One script bundle: the start-up check's dynamic import stays in the same file.
    rolldownOptions: { output: { inlineDynamicImports: true } },
  },
});
