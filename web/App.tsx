export function App() {
  return <h1 className="p-8 text-3xl font-semibold">Veltrano</h1>;
}
